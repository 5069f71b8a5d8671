#include "media/video/video_poster_loader.h"

#include <exception>

#include "foundation/core/assert.h"
#include "foundation/files/paths.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/pictures/picture_limits.h"
#include "imaging/pictures/pixel_format.h"
#include "media/ffmpeg/media_availability.h"
#include "media/video/frame_conversion.h"
#include "media/video/video_decoder.h"

namespace zt {

namespace {

// The poster of the opened decoder, or null.
Ref<RowImage> decodePoster(VideoDecoder& decoder) {
    Ref<RowImage> bitmap;
    if (decoder.decodeNext(0) && ensureBitmapSize(bitmap, decoder.frameInfo()) && !decoder.toBitmap(bitmap.get()))
        bitmap.reset();
    return bitmap;
}

// The poster as an image source; null when there is none.
Ref<ImageSource> posterSource(Stream* stream, const String& name, const SourceSetup& setup) {
    Ref<VideoDecoder> decoder = VideoDecoder::create();
    decoder->hardwareRequested = false;
    // FFmpeg guesses the format from the extension alone.
    if (!decoder->open(stream, extractFileExt(name))) return nullptr;
    Ref<RowImage> bitmap = decodePoster(*decoder);
    decoder->close();
    return bitmap ? BitmapImageSource::create(name, bitmap.get(), true, setup) : nullptr;
}

} // namespace

void registerVideoLoader(const std::vector<String>& patterns) {
    registerImageLoader(loadVideoPoster, patterns);
}

Ref<ImageSource> loadVideoPoster(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup) {
    if (!stream || !isMediaAvailable()) return nullptr;
    const int64_t start = stream->position();
    Ref<ImageSource> source;
    try {
        source = posterSource(stream, name, setup);
    } catch (const AssertionFailure&) {
        throw;
    } catch (const std::exception&) {
        // A picture that cannot be made (too large, no memory) is no poster.
        source.reset();
    }
    stream->seek(start);
    // The registry hands the stream to its next loader unless this one answered.
    if (source && ownsStream) RefCountedObject::free(stream);
    return source;
}

bool ensureBitmapSize(Ref<RowImage>& bitmap, const VideoFrameInfo& frame) {
    if (!pictureSizeAllowed(frame.width, frame.height)) {
        bitmap.reset();
        return false;
    }
    PixelFormat* format = pixelFormatHasAlpha(frame.pixelFormat) ? bgra32Format : bgr24Format;
    if (!bitmap || bitmap->width() != frame.width || bitmap->height() != frame.height || bitmap->format() != format)
        bitmap = createRowImage(frame.width, frame.height, format);
    return static_cast<bool>(bitmap);
}

} // namespace zt
