// PNG files from anywhere: reading, converting to a picture, pixel access and the profile scan
// must fail cleanly on any bytes, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "foundation/modules.h"
#include "foundation/stream.h"
#include "imaging/modules.h"
#include "imaging/png_chunks.h"
#include "imaging/png_icc.h"
#include "imaging/png_picture.h"
#include "imaging/row_image.h"

namespace {

// Pictures up to the cap are legal but would take a gigabyte each; the fuzzer looks at small ones.
constexpr uint64_t maxFuzzPixels = uint64_t(1) << 22;

bool declaresLargePicture(const uint8_t* data, size_t size) {
    if (size < 24) return false;
    const auto word = [data](size_t at) {
        return uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 | uint64_t(data[at + 2]) << 8 | data[at + 3];
    };
    return word(16) * word(20) > maxFuzzPixels;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::ModuleRegistry::global().add(zt::foundationModules());
    zt::ModuleRegistry::global().add(zt::imagingModules());
    zt::ModuleRegistry::global().startAll();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20) || declaresLargePicture(data, size)) return 0;
    zt::Ref<zt::MemoryStream> stream = zt::MemoryStream::create();
    stream->writeFrom(data, static_cast<int32_t>(size) - 1, static_cast<int32_t>(size));
    stream->seek(0);
    try {
        zt::PngImage png;
        png.loadFromStream(*stream);
        zt::PixelFormat* format = zt::pngPixelFormat(png, false);
        if (format && png.width() > 0 && png.height() > 0) {
            auto target = zt::createRowImage(int32_t(png.width()), int32_t(png.height()), format);
            zt::pngToBitmap(png, target.get());
            png.setPixel(0, 0, png.pixel(int32_t(png.width()) - 1, int32_t(png.height()) - 1));
        }
    } catch (const std::exception&) {
        // Damaged files fail with an exception; that is the expected outcome.
    }
    stream->seek(0);
    zt::extractPngIccProfile(*stream);
    return 0;
}
