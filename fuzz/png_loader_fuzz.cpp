// PNG files from anywhere: loading, the profile scan and converting to a picture must fail
// cleanly on any bytes (a declined file leaves the stream where it was), never crash or read out
// of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/streams/stream.h"
#include "fuzz/loader_fuzz_support.h"
#include "imaging/png/png_loader.h"

namespace {

bool declaresLargePicture(const uint8_t* data, size_t size) {
    if (size < 24) return false;
    const auto word = [data](size_t at) {
        return uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 | uint64_t(data[at + 2]) << 8 | data[at + 3];
    };
    return word(16) * word(20) > uint64_t(zt::fuzz::maxFuzzPixels);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startImagingModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20) || declaresLargePicture(data, size)) return 0;
    zt::Ref<zt::MemoryStream> stream = zt::fuzz::streamOf(data, size);
    // The PNG loader reads the file and its profile; the first full-size request converts it.
    if (zt::Ref<zt::ImageSource> source = zt::loadPngImage(stream.get(), u"fuzz.png", false, {}))
        source->level(0, nullptr, nullptr);
    else if (stream->position() != 0)
        std::abort();
    return 0;
}
