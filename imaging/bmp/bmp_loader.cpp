#include "imaging/bmp/bmp_loader.h"

#include "foundation/core/errors.h"
#include "imaging/bmp/bmp_decoder.h"
#include "imaging/imaging_constants.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/row_image.h"

namespace zt {

// The stream is not kept: the file is decoded here, so an owning caller's reference is all it needs.
Ref<ImageSource> loadBmpImage(Stream* stream, const String& name, bool, const SourceSetup& setup) {
    const int64_t start = stream->position();
    Ref<Bitmap> bitmap;
    // A damaged file is declined like a foreign one.
    if (tryDecode([&] { bitmap = decodeBmpFile(*stream, true); }) && bitmap) {
        Ref<WrappedImage> picture = WrappedImage::create(bitmap.get(), true);
        return BitmapImageSource::create(name, picture.get(), true, setup);
    }
    stream->seek(start);
    return nullptr;
}

void startBmpLoaderModule() {
    registerImageLoader(loadBmpImage, {std::begin(bmpTexts::bmpPatterns), std::end(bmpTexts::bmpPatterns)});
}

} // namespace zt
