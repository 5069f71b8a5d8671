#pragma once
// The PNG loader: PNG files as image sources, decoded once at load time and converted to a picture on
// the first full-size request; and the reader of the ICC profiles they embed.
#include <memory>

#include "foundation/streams/stream.h"
#include "imaging/color/color_profile.h"
#include "imaging/loading/image_source.h"
#include "imaging/png/png_chunks.h"

namespace zt {

class PngImageSource : public DecodedImageSource {
public:
    // Takes over the decoded PNG; the info names the file, its size and its 24- or 32-bit format.
    static Ref<PngImageSource> create(const String& name, std::unique_ptr<PngImage> png, const SourceSetup& setup);
    // The decoded PNG until it has been converted, then null.
    PngImage* png() const { return png_.get(); }

protected:
    PngImageSource(ImageInfo info, std::unique_ptr<PngImage> png, const SourceSetup& setup)
        : DecodedImageSource(std::move(info), setup)
        , png_(std::move(png)) {}
    void decodeDirect(LevelResult& out, int32_t level) override;
    void teardown() override;

private:
    std::unique_ptr<PngImage> png_;
};

// The ImageLoader for PNG files: null, with the stream position restored, for anything that does
// not read as a PNG picture of at least 1 x 1 pixels.
Ref<ImageSource> loadPngImage(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup);
// The profile embedded from the stream's position on, or null.
Ref<ColorProfile> readPngProfile(Stream* stream, const String& name);

void startPngLoaderModule();

} // namespace zt
