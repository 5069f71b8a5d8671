// Container files from anywhere: the header reader, the lazy payload decode and its placeholder
// must fail cleanly on any bytes, never crash, read out of bounds or inflate without limit.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/stream.h"
#include "fuzz/loader_fuzz_support.h"
#include "imaging/container/container_loader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startImagingModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1 << 20)) return 0;
    zt::Ref<zt::MemoryStream> stream = zt::fuzz::streamOf(data, size);
    {
        auto probe = zt::Ref<zt::ContainerHeader>::adopt(new zt::ContainerHeader);
        if (!zt::readContainerHeader(*probe, *stream, u"f.zpic", true)) return 0;
        if (int64_t(probe->width) * probe->height > zt::fuzz::maxFuzzPixels) return 0;
    }
    if (zt::Ref<zt::ImageSource> source = zt::loadContainerImage(stream.get(), u"f.zpt", false, {}))
        source->level(1, nullptr, nullptr);
    return 0;
}
