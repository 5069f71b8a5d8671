#pragma once
// What measured text reports, and measuring on a GDI device context: font extents from the text
// metrics, a character's ABC widths, and a run's width with the overhangs of its first and last
// characters.
#include <cstdint>

#include "drawing/color/font_record.h"
#include "drawing/geometry/rectangles.h"
#include "foundation/core/types.h"
#include "host/gdi/fonts.h"

namespace zt {

struct FontExtents {
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t height = 0;
    // Kept for producers other than GDI's, which leave them 0.
    int32_t reserved[3] = {0, 0, 0};
};

// A run measured on a context: width includes both overhangs, which are 0 or negative; inner =
// width - leading - trailing.
struct TextExtent {
    int32_t width = 0;
    int32_t height = 0;
    int32_t leading = 0;
    int32_t inner = 0;
    int32_t trailing = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
};

// The character's ABC widths on the context's font; all 0 when the query fails.
host::ABC abcWidthsOfChar(host::HDC dc, char16_t character);
// Ascent, descent and height of the context's font (0 when it has none).
void fontExtentsOnDc(host::HDC dc, FontExtents& out);
// The same for a font record on a screen context.
void fontExtentsOfFont(FontExtents& out, const FontSpec& font);
// The width of count characters from the 1-based start (cut to the text): the extent, widened by
// the first character's A width and the last one's C width where those are negative; they go to
// leading and trailing (0 otherwise). 0 for nothing to measure.
int32_t measureTextWithOverhangs(host::HDC dc, const String& text, int32_t start, int32_t count, int32_t& leading,
                                 int32_t& trailing);
void measureTextExtent(TextExtent& out, host::HDC dc, const String& text, int32_t start, int32_t count);
void measureTextExtentOfFont(TextExtent& out, const FontSpec& font, const String& text, int32_t start, int32_t count);
// Text colour from the record; a transparent background, or an opaque one in its colour.
void applyFontColors(host::HDC dc, const FontSpec& font);

} // namespace zt
