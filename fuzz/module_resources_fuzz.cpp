// Files named by folder settings and the registry, read as data modules: counting and
// rebuilding icon groups and reading strings of the string table must fail cleanly on any
// bytes, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/loader_fuzz_support.h"
#include "platform/icons/module_resource_decoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startImagingModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    zt::ModuleResourceDecoder decoder;
    const int32_t groups = decoder.iconGroupCount(data, size);
    std::vector<uint8_t> iconFile;
    for (const int32_t index : {0, 1, -1, -2, groups})
        if (decoder.iconGroup(data, size, index, iconFile) && iconFile.size() < 6) std::abort();
    std::u16string text;
    for (uint32_t id = 0; id < 40; ++id)
        if (decoder.string(data, size, id, text) && text.empty()) std::abort();
    return 0;
}
