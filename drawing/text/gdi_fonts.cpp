/*
 * Converts between font records and GDI logical fonts and holds the GDI handles made from them. A
 * size is points in the record and a negative lfHeight in GDI, scaled by a DPI and pointsToPixels.
 * createGdiFont takes the screen's vertical DPI and goes through fontSpecToLogFont to
 * CreateFontIndirectW; SelectedFont owns that handle while it is selected. The guard classes undo
 * in their destructors what their constructors did, so a selection must end before its context
 * does.
 */
#include "drawing/text/gdi_fonts.h"

#include <algorithm>
#include <limits>

#include "drawing/drawing_constants.h"
#include "drawing/geometry/fixed_point.h"
#include "drawing/text/screen_dpi.h"
#include "host/winsys/system_metrics.h"

namespace zt {

using namespace host;

namespace {

// Logical fonts keep 31 characters and a zero.
constexpr std::size_t maxFaceLength = LF_FACESIZE - 1;

} // namespace

void defaultUiFont(FontSpec& out) {
    NONCLIENTMETRICSA metrics{};
    // The call recognises the structure's layout by cbSize, so it must be set beforehand.
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        logFontToFontSpec(logFontFromAnsi(metrics.lfMessageFont), screenDpi().y, out);
    } else {
        out.face = FaceName(builtinFontFace);
        out.size = builtinFontSize;
        out.style = 0;
    }
    out.textColor = rgbTripleFromColorRef(GetSysColor(COLOR_BTNTEXT));
    out.backgroundColor = rgbTripleFromColorRef(GetSysColor(COLOR_BTNFACE));
    out.transparent = false;
}

void logFontToFontSpec(const LOGFONTW& font, int32_t dpi, FontSpec& out) {
    const char16_t* name = font.lfFaceName;
    // The search ends after 31 characters, so a name field without a zero is not read past its
    // end.
    out.face = FaceName(String(name, std::find(name, name + maxFaceLength, u'\0')));
    out.size = static_cast<float>(-static_cast<double>(font.lfHeight) / (dpi * pointsToPixels));
    out.style = static_cast<FontStyle>((font.lfWeight >= FW_BOLD ? fontBold : 0) | (font.lfItalic ? fontItalic : 0) |
                                       (font.lfUnderline ? fontUnderline : 0) | (font.lfStrikeOut ? fontStrikeout : 0));
}

bool fontSpecToLogFont(LOGFONTW& out, int32_t dpi, const FaceName& face, float size, FontStyle style) {
    out = {};
    // dpi x size in single precision, the factor in double, as the sizes were always converted.
    const float scaled = static_cast<float>(dpi) * size;
    // With pointsToPixels at 1/72, 9 points at 96 DPI give 12 pixels and an lfHeight of -12; the
    // minus asks GDI for character height instead of cell height.
    const int32_t pixels = roundToInt32(static_cast<double>(scaled) * pointsToPixels);
    // The smallest int32 has no positive counterpart, so the largest value stands in for it.
    out.lfHeight = pixels == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -pixels;
    out.lfWeight = (style & fontBold) ? FW_BOLD : FW_DONTCARE;
    out.lfItalic = (style & fontItalic) ? 1 : 0;
    out.lfUnderline = (style & fontUnderline) ? 1 : 0;
    out.lfStrikeOut = (style & fontStrikeout) ? 1 : 0;
    out.lfCharSet = DEFAULT_CHARSET;
    out.lfQuality = PROOF_QUALITY;
    const String& text = face.text().size() > maxFaceLength ? String(builtinFontFace) : face.text();
    // The record was zeroed above, so a face of 31 characters still ends in a zero.
    std::copy(text.begin(), text.end(), out.lfFaceName);
    return true;
}

HFONT createGdiFontAtDpi(const FaceName& face, int32_t dpi, float size, FontStyle style) {
    LOGFONTW font;
    fontSpecToLogFont(font, dpi, face, size, style);
    return CreateFontIndirectW(&font);
}

HFONT createGdiFont(const FontSpec& font) {
    return createGdiFontAtDpi(font.face, screenDpi().y, font.size, font.style);
}

// Members are initialised in declaration order, so the font exists before it is selected.
SelectedFont::SelectedFont(HDC dc, const FontSpec& font)
    : dc_(dc)
    , font_(createGdiFont(font))
    , previous_(SelectObject(dc, font_)) {}

SelectedFont::~SelectedFont() {
    // GDI does not delete a font that is still selected, so the previous one goes back first.
    SelectObject(dc_, previous_);
    DeleteObject(font_);
}

ScreenContext::ScreenContext()
    : dc_(GetDC(0)) {}

ScreenContext::~ScreenContext() {
    ReleaseDC(0, dc_);
}

} // namespace zt
