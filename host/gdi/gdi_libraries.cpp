/*
 * Puts three entry points into the table of built-in procedures once per process; when threads
 * call at the same moment, the later ones wait until the first has added them.
 */
#include "host/gdi/gdi_libraries.h"

#include <mutex>

#include "host/gdi/dwrite.h"
#include "host/gdi/fonts.h"
#include "host/winsys/libraries.h"

namespace host {

void registerGdiLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        addBuiltInProcedure(u"gdi32", "GetFontUnicodeRanges", reinterpret_cast<FARPROC>(&GetFontUnicodeRanges));
        addBuiltInProcedure(u"gdi32", "GetCharABCWidthsI", reinterpret_cast<FARPROC>(&GetCharABCWidthsI));
        addBuiltInProcedure(u"dwrite", "DWriteCreateFactory", reinterpret_cast<FARPROC>(&DWriteCreateFactory));
    });
}

} // namespace host
