// Path text from skins: any text must stop at a position inside it or read to the end, never
// crash, and the chaining of relative points must change the values only, never what is read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "drawing/geometry/path_data.h"
#include "foundation/core/modules.h"
#include "foundation/text/utf16.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::ModuleRegistry::global().add(zt::foundationModules());
    zt::ModuleRegistry::global().startAll();
    return 0;
}

namespace {

// Curves carry the number of points left (3, 2, 1 or 2, 1); only a stopped text may end inside one.
void checkCommands(const zt::Path& path, bool stopped) {
    int32_t i = 1;
    while (i < path.count) {
        const zt::PathCommand command = path.elements[static_cast<size_t>(i)].command;
        if (command < zt::pathMoveTo || command > zt::pathCubicTo) std::abort();
        for (int32_t k = 1; k < command && i + k < path.count; ++k)
            if (path.elements[static_cast<size_t>(i + k)].command != command - k) std::abort();
        if (command > 1 && i + command > path.count && !stopped) std::abort();
        i += command > 1 ? command : 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    // UTF-8 reaches every code unit; other bytes stand for themselves, so no input is wasted.
    zt::String text;
    const int32_t byteCount = static_cast<int32_t>(size);
    if (!zt::tryUtf8ToUtf16(data, byteCount, 0, byteCount, text)) text.assign(data, data + size);
    const int32_t length = static_cast<int32_t>(text.size());
    zt::Path separate, chained;
    // What the path held before stays in front.
    zt::addPathElement(separate, 0, 0, zt::pathMoveTo);
    zt::addPathElement(chained, 0, 0, zt::pathMoveTo);
    const int32_t stop = zt::parsePathData(text, separate, 0);
    if (zt::parsePathData(text, chained, 1) != stop) std::abort();
    if (stop < 0 || stop > length + 1) std::abort();
    if (separate.count != chained.count) std::abort();
    for (int32_t i = 0; i < separate.count; ++i)
        if (separate.elements[static_cast<size_t>(i)].command != chained.elements[static_cast<size_t>(i)].command)
            std::abort();
    checkCommands(separate, stop != 0);
    return 0;
}
