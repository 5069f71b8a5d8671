/*
 * Holds the one table that gives the drawing library's modules their start and stop functions. A
 * null entry means the module has nothing to do at that end.
 */
#include "drawing/modules.h"

#include "drawing/fallback/code_point_set.h"
#include "drawing/fallback/font_coverage.h"
#include "drawing/glyphs/glyph_font.h"
#include "drawing/raster/shared_rasterizer.h"
#include "drawing/shaping/shaped_text.h"
#include "drawing/text/gdi_text_service.h"
#include "drawing/text/text_service.h"
#include "drawing/unicode/unicode_char_table.h"

namespace zt {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. The order of its entries is the start order.
const ModuleList& drawingModules() {
    // The text service ends after the font module that made it.
    static const ModuleList modules{
        {"unicode char table", buildUnicodeCharTable, releaseUnicodeCharTable},
        {"code point pages", makeSharedFullCodePointPage, releaseSharedFullCodePointPage},
        {"gdi text extensions", loadGdiTextExtensions, freeGdiTextExtensions},
        {"shaped text", startShapedTextModule, nullptr},
        {"text service", nullptr, stopTextServiceModule},
        {"gdi fonts", startGdiFontModule, nullptr},
        {"glyph font", startGlyphFontModule, stopGlyphFontModule},
        {"shared rasterizer", nullptr, stopSharedRasterizerModule},
    };
    return modules;
}

} // namespace zt
