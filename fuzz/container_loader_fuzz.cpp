// Container files from anywhere: the header reader, the lazy payload decode and its placeholder
// must fail cleanly on any bytes, never crash, read out of bounds or inflate without limit.
#include <cstddef>
#include <cstdint>

#include "foundation/modules.h"
#include "foundation/stream.h"
#include "imaging/container_loader.h"
#include "imaging/modules.h"

namespace {

// Pictures up to the cap are legal but would take a gigabyte each; the fuzzer looks at small ones.
constexpr int64_t maxFuzzPixels = int64_t(1) << 22;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::ModuleRegistry::global().add(zt::foundationModules());
    zt::ModuleRegistry::global().add(zt::imagingModules());
    zt::ModuleRegistry::global().startAll();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1 << 20)) return 0;
    zt::Ref<zt::MemoryStream> stream = zt::MemoryStream::create();
    stream->writeFrom(data, static_cast<int32_t>(size) - 1, static_cast<int32_t>(size));
    stream->seek(0);
    {
        auto probe = zt::Ref<zt::ContainerHeader>::adopt(new zt::ContainerHeader);
        if (!zt::readContainerHeader(*probe, *stream, u"f.zpic", true)) return 0;
        if (int64_t(probe->width) * probe->height > maxFuzzPixels) return 0;
    }
    if (zt::Ref<zt::ImageSource> source = zt::loadContainerImage(stream.get(), u"f.zpt", false, {}))
        source->level(1, nullptr, nullptr);
    return 0;
}
