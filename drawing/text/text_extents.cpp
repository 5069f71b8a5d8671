/*
 * Measures text with the font selected in a device context. The variants that take a font record
 * wrap a ScreenFont around the ones that take a context, so each call makes and deletes a GDI
 * font. A run's width is GDI's extent widened by the negative overhangs at its two ends, and
 * measureTextExtent adds the font's vertical metrics. A failed GDI query counts as zeros.
 */
#include "drawing/text/text_extents.h"

#include <algorithm>
#include <cstdint>

#include "drawing/text/gdi_fonts.h"

namespace zt {

using namespace host;

ABC abcWidthsOfChar(HDC dc, char16_t character) {
    ABC abc{};
    if (!GetCharABCWidthsW(dc, character, character, &abc)) abc = {};
    return abc;
}

void fontExtentsOnDc(HDC dc, FontExtents& out) {
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    out = {};
    out.ascent = tm.tmAscent;
    out.descent = tm.tmDescent;
    out.height = tm.tmHeight;
}

void fontExtentsOfFont(FontExtents& out, const FontSpec& font) {
    ScreenFont screen(font);
    fontExtentsOnDc(screen.dc(), out);
}

int32_t measureTextWithOverhangs(HDC dc, const String& text, int32_t start, int32_t count, int32_t& leading,
                                 int32_t& trailing) {
    leading = trailing = 0;
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(text.size()) - start + 1);
    // Tested before the pointer is formed: an empty range has no first or last character to look
    // up.
    if (start <= 0 || n <= 0) return 0;
    const char16_t* first = text.data() + (start - 1);
    leading = abcWidthsOfChar(dc, first[0]).abcA;
    trailing = abcWidthsOfChar(dc, first[n - 1]).abcC;
    SIZE extent{};
    if (!GetTextExtentPoint32W(dc, first, static_cast<int32_t>(n), &extent)) extent = {};
    // Overhangs of the ink past the run widen it; a positive A or C is inside the extent.
    leading = std::min(leading, 0);
    trailing = std::min(trailing, 0);
    // Subtracting the negative overhangs widens the run: extent 50 with A = -2 and C = -3 gives
    // 55.
    return static_cast<int32_t>(std::min<int64_t>(int64_t(extent.cx) - leading - trailing, INT32_MAX));
}

void measureTextExtent(TextExtent& out, HDC dc, const String& text, int32_t start, int32_t count) {
    out = {};
    out.width = measureTextWithOverhangs(dc, text, start, count, out.leading, out.trailing);
    // A width of 55 with overhangs of -2 and -3 gives an inner of 60, so leading + inner +
    // trailing is the width again.
    out.inner = out.width - out.leading - out.trailing;
    FontExtents extents;
    fontExtentsOnDc(dc, extents);
    out.height = extents.height;
    out.ascent = extents.ascent;
    out.descent = extents.descent;
}

void measureTextExtentOfFont(TextExtent& out, const FontSpec& font, const String& text, int32_t start, int32_t count) {
    ScreenFont screen(font);
    measureTextExtent(out, screen.dc(), text, start, count);
}

void applyFontColors(HDC dc, const FontSpec& font) {
    SetTextColor(dc, rgbTripleToColorRef(font.textColor));
    if (font.transparent) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        // The background colour is set in opaque mode only; a transparent record leaves the
        // context's colour as it was.
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, rgbTripleToColorRef(font.backgroundColor));
    }
}

} // namespace zt
