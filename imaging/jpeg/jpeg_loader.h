#pragma once
// The JPEG loader: JPEG files as image sources. Loading reads only the header; each level is decoded on
// demand, the first four directly at 1/1 to 1/8 scale by libjpeg.
#include "foundation/streams/stream.h"
#include "imaging/color/color_profile.h"
#include "imaging/jpeg/jpeg_image.h"
#include "imaging/loading/image_source.h"

namespace zt {

class JpegImageSource : public DecodedImageSource {
public:
    // Takes a reference to the image; its pixel format setting must be 0 or 1. The info names the
    // file, the header's size and bgr24Format, the format of every picture the source gives.
    static Ref<JpegImageSource> create(const String& name, JpegImage* image, const SourceSetup& setup);
    JpegImage* image() const { return image_.get(); }

protected:
    JpegImageSource(ImageInfo info, JpegImage* image, const SourceSetup& setup);
    void decodeDirect(LevelResult& out, int32_t level) override;
    void teardown() override;

private:
    static void imageProgress(void* context, int32_t stage, int32_t percent, bool redraw, const Rect& rect);
    void report(double fraction);
    // The 8-bit picture as 24-bit pixels, through the palette or as grey.
    Ref<DibImage> expand(DibImage& indexed);

    Ref<JpegImage> image_;
};

// The ImageLoader for JPEG files: null, with the stream position restored, for anything whose
// header libjpeg cannot read or whose size is 0 or over the picture cap.
Ref<ImageSource> loadJpegImage(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup);
// The profile embedded from the stream's position on, or null.
Ref<ColorProfile> readJpegProfile(Stream* stream, const String& name);

void startJpegLoaderModule();

} // namespace zt
