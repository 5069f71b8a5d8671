// JPEG files from anywhere: loading, the profile scan and decoding every direct level must fail
// cleanly on any bytes (a declined file leaves the stream where it was), never crash or read out
// of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/streams/stream.h"
#include "fuzz/loader_fuzz_support.h"
#include "imaging/jpeg/jpeg_loader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startImagingModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    zt::Ref<zt::MemoryStream> stream = zt::fuzz::streamOf(data, size);
    zt::Ref<zt::ImageSource> source = zt::loadJpegImage(stream.get(), u"fuzz.jpg", false, {});
    if (!source) {
        if (stream->position() != 0) std::abort();
        return 0;
    }
    if (int64_t(source->info().width) * source->info().height > zt::fuzz::maxFuzzPixels) return 0;
    // Progressive passes and 8-bit output take their own paths through libjpeg.
    auto* jpeg = static_cast<zt::JpegImageSource*>(source.get())->image();
    jpeg->settings().progressiveDisplay = data[size - 1] & 1;
    jpeg->settings().pixelFormat = (data[size - 1] >> 1) & 1;
    // A level libjpeg cannot decode gives a blank picture; nothing may raise.
    for (int32_t level = 0; level <= 3; ++level) source->level(level, nullptr, nullptr);
    return 0;
}
