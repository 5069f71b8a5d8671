#pragma once
// Pictures the program makes itself offered like loaded files: handleFromImage turns any picture
// into an ImageHandle over a BitmapImageSource, whose smaller levels are filtered from it.
#include "imaging/loading/image_loader.h"
#include "imaging/loading/image_source.h"

namespace zt {

class BitmapImageSource : public DecodedImageSource {
public:
    // ownsImage: the source keeps the picture alive (a reference of its own).
    static Ref<BitmapImageSource> create(const String& name, Image* image, bool ownsImage, const SourceSetup& setup);
    Image* image() const { return image_; }

protected:
    void decodeDirect(LevelResult& out, int32_t level) override;
    void teardown() override;

private:
    BitmapImageSource(const String& name, Image* image, bool ownsImage, const SourceSetup& setup);
    Image* image_;
    bool ownsImage_;
};

// A handle over any picture (null for none): a Bitmap is wrapped, a picture of another class that
// is not a row image is copied into one, a row image is used as it is. owns: the handle keeps the
// given picture alive.
using HandleFromImage = Ref<ImageHandle> (*)(Image* picture, bool owns, const String& name);
extern HandleFromImage handleFromImage;
Ref<ImageHandle> makeHandleFromImage(Image* picture, bool owns, const String& name);

} // namespace zt
