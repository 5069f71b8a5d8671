#include "imaging/bmp_loader.h"

#include "imaging/bmp_decoder.h"
#include "imaging/bmp_texts.h"
#include "imaging/image_loader.h"
#include "imaging/row_image.h"

namespace zt {
namespace {

// A source over a picture decoded in advance: level 0 is the picture, smaller levels are
// filtered down from it by the base class.
class BmpImageSource : public DecodedImageSource {
public:
    BmpImageSource(const String& name, Ref<WrappedImage> picture, const SourceSetup& setup)
        : DecodedImageSource({name, picture->width(), picture->height(), picture->format()}, setup)
        , picture_(std::move(picture)) {}

protected:
    void decodeDirect(LevelResult& out, int32_t level) override {
        if (level == 0) out.borrow(picture_.get(), 0);
    }
    void teardown() override {
        picture_.reset();
        DecodedImageSource::teardown();
    }

private:
    Ref<WrappedImage> picture_;
};

} // namespace

// The stream is not kept: the file is decoded here, so an owning caller's reference is all it needs.
Ref<ImageSource> loadBmpImage(Stream* stream, const String& name, bool, const SourceSetup& setup) {
    const int64_t start = stream->position();
    try {
        if (Ref<Bitmap> bitmap = decodeBmpFile(*stream, true))
            return Ref<ImageSource>::adopt(new BmpImageSource(name, WrappedImage::create(bitmap.get(), true), setup));
    } catch (const std::exception&) {
        // A damaged file is declined like a foreign one.
    }
    stream->seek(start);
    return nullptr;
}

void startBmpLoaderModule() {
    registerImageLoader(loadBmpImage, {std::begin(bmpTexts::bmpPatterns), std::end(bmpTexts::bmpPatterns)});
}

} // namespace zt
