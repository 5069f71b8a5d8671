#pragma once
// Font records of the test fonts (tests/support/test_fonts.h) at the 96 DPI of the null driver.
#include "drawing/color/font_record.h"
#include "tests/support/test_fonts.h"

namespace zt::test {

// 15 points at 96 DPI: the box font at 20 pixels per em, where every glyph edge is a whole pixel.
constexpr float boxPoints = 15;

inline FontSpec fontOf(const char16_t* face, float size, FontStyle style = 0, bool transparent = true,
                       RgbTriple text = makeRgbTriple(0, 0, 0), RgbTriple background = makeRgbTriple(255, 255, 255)) {
    return makeFontSpec(FaceName(face), size, style, text, background, transparent);
}

inline FontSpec boxFont(FontStyle style = 0, bool transparent = true) {
    return fontOf(boxFace, boxPoints, style, transparent);
}

} // namespace zt::test
