#include "drawing/modules.h"

#include "drawing/raster/shared_rasterizer.h"
#include "drawing/text/gdi_text_service.h"
#include "drawing/text/text_service.h"
#include "drawing/unicode/unicode_char_table.h"

namespace zt {

const ModuleList& drawingModules() {
    // The text service ends after the font module that made it.
    static const ModuleList modules{
        {"unicode char table", buildUnicodeCharTable, releaseUnicodeCharTable},
        {"text service", nullptr, stopTextServiceModule},
        {"gdi fonts", startGdiFontModule, nullptr},
        {"shared rasterizer", nullptr, stopSharedRasterizerModule},
    };
    return modules;
}

} // namespace zt
