/*
 * Lets a picture that already exists serve as level 0 of an image source, with the smaller levels
 * filtered from it by DecodedImageSource. makeHandleFromImage first brings the picture into row
 * image form by wrapping, sharing or copying, then puts a source and a handle on top. Who keeps
 * the picture alive depends on the ownership flag.
 */
#include "imaging/loading/bitmap_image_source.h"

#include "foundation/core/assert.h"

namespace zt {

HandleFromImage handleFromImage = nullptr;

namespace {

// Runs while the base class is being constructed, so the null check comes before the constructor
// body touches the image.
ImageInfo infoOf(const String& name, Image* image) {
    ZT_ASSERT(image, "BitmapImageSource without an image");
    return {name, image->width(), image->height(), image->format()};
}

} // namespace

BitmapImageSource::BitmapImageSource(const String& name, Image* image, bool ownsImage, const SourceSetup& setup)
    : DecodedImageSource(infoOf(name, image), setup)
    , image_(image)
    , ownsImage_(ownsImage) {
    if (ownsImage_) image_->addRef();
}

Ref<BitmapImageSource> BitmapImageSource::create(const String& name, Image* image, bool ownsImage,
                                                 const SourceSetup& setup) {
    return Ref<BitmapImageSource>::adopt(new BitmapImageSource(name, image, ownsImage, setup));
}

void BitmapImageSource::decodeDirect(LevelResult& out, int32_t level) {
    // Borrowed, because the source's own reference, or the caller, keeps the picture alive rather
    // than the level cache.
    if (level == 0) out.borrow(image_, 0);
}

void BitmapImageSource::teardown() {
    if (ownsImage_) RefCountedObject::free(image_);
    image_ = nullptr;
    DecodedImageSource::teardown();
}

Ref<ImageHandle> makeHandleFromImage(Image* picture, bool owns, const String& name) {
    if (!picture) return nullptr;
    Ref<RowImage> rows;
    if (auto* bitmap = imageAs<Bitmap>(picture)) {
        rows = WrappedImage::create(bitmap, owns);
    } else if (auto* rowImage = imageAs<RowImage>(picture)) {
        // No reference is taken on this path: the caller has to keep the picture alive as long as
        // the source is in use.
        if (!owns) return ImageHandle::create(BitmapImageSource::create(name, rowImage, false, {}).get());
        rows = Ref<RowImage>::share(rowImage);
    } else {
        rows = createRowImageOfSize(picture->size(), picture->format());
        rows->copyImage(picture);
    }
    // The source takes its own reference to the wrapper, row image or copy, so the local one can
    // end here.
    return ImageHandle::create(BitmapImageSource::create(name, rows.get(), true, {}).get());
}

} // namespace zt
