/*
 * Turns a JPEG stream into an image source in two stages. loadJpegImage reads the header, checks
 * the size and attaches an embedded profile; pixels wait until a level is requested, when
 * decodeDirect asks the shared JpegImage for them. Eight-bit results go through expand to become
 * 24-bit, and the progress of both steps is merged into one fraction. startJpegLoaderModule has to
 * run before the registry can offer this loader for a file.
 */
#include "imaging/jpeg/jpeg_loader.h"

#include <vector>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "imaging/imaging_constants.h"
#include "imaging/jpeg/jpeg_profile.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/picture_limits.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

namespace {

constexpr int32_t deepestDirectLevel = 3;

} // namespace

JpegImageSource::JpegImageSource(ImageInfo info, JpegImage* image, const SourceSetup& setup)
    : DecodedImageSource(std::move(info), setup)
    , image_(Ref<JpegImage>::share(image)) {
    image_->setProgressCallback({imageProgress, this});
}

Ref<JpegImageSource> JpegImageSource::create(const String& name, JpegImage* image, const SourceSetup& setup) {
    ZT_ASSERT(image->settings().pixelFormat <= 1, "JPEG pixel format setting must be 0 or 1");
    const ImageSize size = image->size();
    // Pictures come out 24-bit whatever libjpeg delivers.
    ImageInfo info{name, size.width, size.height, bgr24Format};
    return Ref<JpegImageSource>::adopt(new JpegImageSource(std::move(info), image, setup));
}

void JpegImageSource::teardown() {
    // Another holder can keep the image alive, and its callback would then point at a destroyed
    // source, so it is cleared before the reference goes.
    if (image_) image_->setProgressCallback({});
    image_.reset();
    DecodedImageSource::teardown();
}

void JpegImageSource::report(double fraction) {
    if (progress().callback) progress().callback(progress().context, fraction);
}

void JpegImageSource::imageProgress(void* context, int32_t, int32_t percent, bool, const Rect&) {
    auto* source = static_cast<JpegImageSource*>(context);
    // Grey output is 8-bit too and is expanded after decoding, so it gets the smaller share.
    const double share = source->image_->eightBitOutput() ? jpegTexts::decodeShare8Bit : jpegTexts::decodeShare24Bit;
    // At 50 percent an 8-bit decode reports 50 * 0.008 = 0.4, a 24-bit one 50 * 0.01 = 0.5.
    source->report(percent * share);
}

Ref<DibImage> JpegImageSource::expand(DibImage& indexed) {
    DibSection& from = *indexed.dib();
    const int32_t width = from.width();
    const int32_t rows = from.rowCount();
    Ref<DibImage> picture = createDibImage(width, rows, 24);
    DibSection& to = *picture->dib();
    const int32_t count = image_->paletteCount();
    const auto* palette = image_->palette();
    for (int32_t y = 0; y < rows; ++y) {
        // Carries on where the 8-bit decode ends, at 100 * 0.008 = 0.8. With 100 rows each adds
        // 0.002, so row 50 reports 0.9.
        report(jpegTexts::expansionBase + y * (jpegTexts::expansionSpan / rows));
        const uint8_t* in = from.topDownRow(y);
        uint8_t* out = to.topDownRow(y);
        for (int32_t x = 0; x < width; ++x, out += 3) {
            const uint8_t index = in[x];
            // Without a palette the byte is the grey level itself and fills all three channels.
            if (count < 1) {
                out[0] = out[1] = out[2] = index;
            } else {
                // Indices past the colour map cannot come from libjpeg; they read as black.
                const uint8_t* colour = index < count ? palette[index] : nullptr;
                for (int32_t c = 0; c < 3; ++c) out[c] = colour ? colour[c] : 0;
            }
        }
    }
    return picture;
}

void JpegImageSource::decodeDirect(LevelResult& out, int32_t level) {
    // Leaving the result empty makes decodeLevel filter this level from the one above.
    if (level < 0 || level > deepestDirectLevel) return;
    Ref<DibImage> picture = image_->decode(level);
    // A failed expansion counts as a failed decode: the 8-bit picture is dropped, since the source
    // promises 24-bit pictures.
    if (picture && picture->dib()->bitCount() == 8 && !tryDecode([&] { picture = expand(*picture); })) picture.reset();
    // Data libjpeg cannot decode shows as a blank picture of its size; the smaller levels are
    // then filtered down from it.
    if (!picture && level == 0) picture = createDibImage(info().width, info().height, 24);
    // Levels 1 to 3 may fail here and are then filtered from the level above. Level 0 has none
    // above it, hence the blank picture.
    if (!picture) return;
    out.own(std::move(picture), level);
    report(jpegTexts::finalProgress);
}

Ref<ImageSource> loadJpegImage(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup) {
    if (!stream) return nullptr;
    const int64_t start = stream->position();
    Ref<JpegImage> image = JpegImage::create();
    image->settings().performance = jpegTexts::loaderFastDecoding ? 0 : 1;
    if (!tryDecode([&] { image->readHeader(*stream, 0x7FFFFFFF); })) image.reset();
    if (!image || !pictureSizeAllowed(image->size().width, image->size().height, jpegTexts::maxSide)) {
        // The next loader in the registry has to see the same bytes.
        stream->seek(start);
        return nullptr;
    }
    Ref<JpegImageSource> source = JpegImageSource::create(name, image.get(), setup);
    const int64_t end = stream->position();
    // The profile scan starts at the first marker, which the header read has already passed. It
    // moves the stream as well, so the position after the header is put back afterwards.
    stream->seek(start);
    if (Ref<ColorProfile> profile = readJpegProfile(stream, name)) source->setColorProfile(profile.get());
    stream->seek(end);
    // Given up only on acceptance; after a refusal the stream is still needed for the loaders that
    // follow.
    if (ownsStream) RefCountedObject::free(stream);
    return source;
}

Ref<ColorProfile> readJpegProfile(Stream* stream, const String& name) {
    if (!stream) return nullptr;
    return createColorProfile(std::make_shared<const Bytes>(extractJpegIccProfile(*stream)), name);
}

void startJpegLoaderModule() {
    const std::vector<String> patterns(std::begin(jpegTexts::loaderPatterns), std::end(jpegTexts::loaderPatterns));
    registerImageLoader(loadJpegImage, patterns);
    registerProfileReader(readJpegProfile, patterns);
}

} // namespace zt
