// BMP files and icon images from anywhere: both decoders and the BMP loader must fail cleanly on any
// bytes, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"
#include "fuzz/loader_fuzz_support.h"
#include "imaging/bmp/bmp_decoder.h"
#include "imaging/bmp/bmp_loader.h"

namespace {

// The pixel count an info header at `at` declares; 0 when the bytes do not reach it.
int64_t declaredPixels(const uint8_t* data, size_t size, size_t at) {
    if (size < at + 12) return 0;
    const auto field = [data](size_t i) {
        return int32_t(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                       uint32_t(data[i + 3]) << 24);
    };
    return std::abs(int64_t(field(at + 4))) * std::abs(int64_t(field(at + 8)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startImagingModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1 << 20)) return 0;
    zt::Ref<zt::MemoryStream> stream = zt::fuzz::streamOf(data, size);
    if (declaredPixels(data, size, 14) <= zt::fuzz::maxFuzzPixels) {
        // A palette or masks cut short raise a read error; that is the expected outcome.
        stream->seek(0);
        zt::tryDecode([&] { zt::decodeBmpFile(*stream, false); });
        stream->seek(0);
        if (zt::Ref<zt::ImageSource> source = zt::loadBmpImage(stream.get(), u"f.bmp", false, {}))
            source->level(1, nullptr, nullptr);
    }
    if (declaredPixels(data, size, 0) <= zt::fuzz::maxFuzzPixels) {
        stream->seek(0);
        zt::tryDecode([&] { zt::decodeIconDib(*stream); });
    }
    return 0;
}
