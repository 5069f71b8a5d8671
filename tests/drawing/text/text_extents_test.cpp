/*
 * Checks the measuring functions beneath the text service, on a real screen context with the box
 * font selected or from a font record. Widths start from the sum of the advances; the first
 * character's left overhang and the last one's right overhang then widen them.
 */
#include "drawing/text/text_extents.h"

#include <gtest/gtest.h>

#include "drawing/text/gdi_fonts.h"
#include "tests/drawing/text/text_fixture.h"

namespace zt {
namespace {

using namespace host;

// Only negative overhangs count. LR is 8 + 7 = 15 plus R's 3, while L's positive 2 is reported as
// 0. A start outside the text, 0 included, measures nothing, and a count that is too long is cut.
TEST(MeasureTextWithOverhangs, NegativeOverhangsWidenTheExtent) {
    ScreenFont screen(test::boxFont());
    struct Case {
        String text;
        int32_t start, count, width, leading, trailing;
    };
    // L: A = 2; R: C = -3; J: A = -2; H: A = C = 1. Advances H 10, L 8, R 7, J 6.
    for (const Case& c : {Case{u"LR", 1, 2, 15 + 3, 0, -3},
                          {u"JH", 1, 2, 16 + 2, -2, 0},
                          {u"JR", 1, 2, 13 + 5, -2, -3},
                          {u"HL", 1, 2, 18, 0, 0},
                          {u"HLR", 2, 100, 18, 0, -3},
                          {u"HLR", 3, 1, 10, 0, -3},
                          {u"HLR", 0, 2, 0, 0, 0},
                          {u"HLR", 4, 1, 0, 0, 0},
                          {u"HLR", 1, 0, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.count);
        // Empty ranges must write zeros too, which a start at 99 makes visible.
        int32_t leading = 99, trailing = 99;
        EXPECT_EQ(measureTextWithOverhangs(screen.dc(), c.text, c.start, c.count, leading, trailing), c.width);
        EXPECT_EQ(leading, c.leading);
        EXPECT_EQ(trailing, c.trailing);
    }
}

TEST(MeasureTextExtent, WidthsAndTheFontsMetrics) {
    TextExtent e;
    measureTextExtentOfFont(e, test::boxFont(), u"xLRx", 2, 2);
    EXPECT_EQ(e.width, 18);
    EXPECT_EQ(e.leading, 0);
    EXPECT_EQ(e.trailing, -3);
    // The width of 18 already holds R's overhang, and inner adds it once more: 18 - 0 + 3.
    EXPECT_EQ(e.inner, 21);
    EXPECT_EQ(e.height, 24);
    EXPECT_EQ(e.ascent, 18);
    EXPECT_EQ(e.descent, 6);

    FontExtents extents;
    fontExtentsOfFont(extents, test::boxFont());
    EXPECT_EQ(extents.ascent, 18);
    EXPECT_EQ(extents.descent, 6);
    EXPECT_EQ(extents.height, 24);
    EXPECT_EQ(extents.reserved[0] | extents.reserved[1] | extents.reserved[2], 0);
    ABC abc = abcWidthsOfChar(0x1234, u'H'); // no context: zeros
    EXPECT_EQ(abc.abcA | static_cast<int32_t>(abc.abcB) | abc.abcC, 0);
}

TEST(ApplyFontColors, TransparentOrOpaqueInTheBackgroundColour) {
    ScreenContext screen;
    FontSpec font = test::fontOf(test::boxFace, 9, 0, true, makeRgbTriple(1, 2, 3), makeRgbTriple(4, 5, 6));
    applyFontColors(screen.dc(), font);
    EXPECT_EQ(GetTextColor(screen.dc()), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(screen.dc()), TRANSPARENT);
    // Transparent fonts set the text colour and mode only, so the context keeps its default white.
    EXPECT_EQ(GetBkColor(screen.dc()), RGB(255, 255, 255)); // untouched
    font.transparent = false;
    applyFontColors(screen.dc(), font);
    EXPECT_EQ(GetBkMode(screen.dc()), OPAQUE);
    EXPECT_EQ(GetBkColor(screen.dc()), RGB(4, 5, 6));
}

} // namespace
} // namespace zt
