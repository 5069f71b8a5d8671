/*
 * Checks the numbers GDI reports about a selected font: text metrics, outline metrics with their
 * names, character widths and text extents. The tests select a font into a screen context and
 * compare the answers with pixel values worked out from the font's design units, mostly 1000 to
 * the em scaled to 20 pixels. Wide and single-byte forms are held against each other, and extents
 * against the sum of character widths, so a change to rounding in one call shows up in the others.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/gdi/fonts.h"
#include "tests/host/gdi/fonts/font_fixture.h"

namespace host {
namespace {

using zt::test::boxFace;
using zt::test::monoFace;
using zt::test::sansFace;

TEST(TextMetrics, BoxFontAtTwentyPixelsPerEm) {
    ScreenContext screen;
    // A character height of 20 and a cell height of 24 ask for the same size: the cell is
    // (900 + 300) / 1000 em.
    for (LONG height : {boxEm, 24}) {
        SCOPED_TRACE(height);
        SelectedFont font(screen.dc, logFont(boxFace, height));
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(screen.dc, &tm));
        // Ascent is 900 * 20 / 1000 = 18 and descent 300 * 20 / 1000 = 6, together 24. The
        // internal leading is what the cell has beyond the em: 24 - 20 = 4.
        EXPECT_EQ(tm.tmHeight, 24);
        EXPECT_EQ(tm.tmAscent, 18);
        EXPECT_EQ(tm.tmDescent, 6);
        EXPECT_EQ(tm.tmInternalLeading, 4);
        // hhea line gap 200 less the (1200 - 1100) units the cell already has beyond the hhea lines.
        EXPECT_EQ(tm.tmExternalLeading, 2);
        EXPECT_EQ(tm.tmAveCharWidth, 8);
        EXPECT_EQ(tm.tmMaxCharWidth, 10);
        EXPECT_EQ(tm.tmWeight, 400);
        EXPECT_EQ(tm.tmOverhang, 0);
        EXPECT_EQ(tm.tmDigitizedAspectX, 96);
        EXPECT_EQ(tm.tmDigitizedAspectY, 96);
        EXPECT_EQ(tm.tmFirstChar, u' ');
        EXPECT_EQ(tm.tmLastChar, 0x05D2);  // gimel, the last character of the plane
        EXPECT_EQ(tm.tmDefaultChar, 0x1F); // unmapped: draws the missing glyph
        EXPECT_EQ(tm.tmBreakChar, u' ');
        EXPECT_EQ(tm.tmItalic, 0);
        EXPECT_EQ(tm.tmUnderlined, 0);
        EXPECT_EQ(tm.tmStruckOut, 0);
        // TMPF_FIXED_PITCH means the opposite of its name: GDI sets the bit for fonts of variable
        // pitch.
        EXPECT_EQ(tm.tmPitchAndFamily, TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE | FF_SWISS);
        EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);

        TEXTMETRICA a;
        ASSERT_TRUE(GetTextMetricsA(screen.dc, &a));
        // The two records share their layout up to the first character field, so the eleven
        // numbers before it must match byte for byte. From there on the characters shrink to one
        // byte and are compared one at a time.
        EXPECT_EQ(std::memcmp(&a, &tm, offsetof(TEXTMETRICA, tmFirstChar)), 0);
        EXPECT_EQ(a.tmFirstChar, ' ');
        // The wide value 0x05D2 does not fit, and is held at 0xFF rather than cut to its low byte
        // 0xD2.
        EXPECT_EQ(a.tmLastChar, 0xFF); // beyond a byte
        EXPECT_EQ(a.tmDefaultChar, 0x1F);
        EXPECT_EQ(a.tmBreakChar, ' ');
        EXPECT_EQ(a.tmPitchAndFamily, tm.tmPitchAndFamily);
    }
}

TEST(TextMetrics, MonospacedFontHasNoVariablePitchBit) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(monoFace, boxEm));
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(screen.dc, &tm));
    EXPECT_EQ(tm.tmPitchAndFamily, TMPF_VECTOR | TMPF_TRUETYPE | FF_MODERN);
    EXPECT_EQ(tm.tmAveCharWidth, 12);
    EXPECT_EQ(tm.tmMaxCharWidth, 12);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32W(screen.dc, u"AB A", 4, &size));
    // Four characters of 12 pixels each, the space included.
    EXPECT_EQ(size.cx, 48);
    EXPECT_EQ(size.cy, 20);
}

TEST(TextMetrics, DefaultHeightIsASixteenPixelCell) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, 0));
    TEXTMETRICW tm;
    // With a height of 0 the size comes from the cell, and the two rounded parts still fill it: 12
    // + 4 = 16.
    ASSERT_TRUE(GetTextMetricsW(screen.dc, &tm));
    // 16 * 1000 / 1200 = 13.3 gives 13 pixels per em.
    EXPECT_EQ(tm.tmAscent, 12); // 900 * 13 / 1000 = 11.7
    EXPECT_EQ(tm.tmDescent, 4); // 3.9
}

TEST(OutlineTextMetrics, BoxFontRecordAndNames) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    const std::u16string family = u"Zt Box", style = u"Regular", unique = u"ZtBox-Regular-1.000";
    // The family name is stored twice, as family and as face name, and the unique name serves as
    // the full name. Each has a terminator and takes two bytes a character: 28 + 16 + 40 = 84
    // bytes.
    const UINT names =
        static_cast<UINT>((family.size() + 1) * 2 * 2 + (style.size() + 1) * 2 + (unique.size() + 1) * 2);
    // A null record asks for the size needed, names included; the next call has to bring a buffer
    // that large.
    const UINT total = GetOutlineTextMetricsW(screen.dc, 0, nullptr);
    ASSERT_EQ(total, sizeof(OUTLINETEXTMETRICW) + names);

    std::vector<uint8_t> buffer(total);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    ASSERT_EQ(GetOutlineTextMetricsW(screen.dc, total, otm), total);
    EXPECT_EQ(otm->otmSize, total);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(screen.dc, &tm));
    EXPECT_EQ(std::memcmp(&otm->otmTextMetrics, &tm, sizeof tm), 0);
    const PANOSE panose{2, 11, 5, 3, 2, 2, 2, 2, 2, 4};
    EXPECT_EQ(std::memcmp(&otm->otmPanoseNumber, &panose, sizeof panose), 0);
    EXPECT_EQ(otm->otmfsSelection, 0x40u); // the font's regular bit, nothing synthesised
    EXPECT_EQ(otm->otmfsType, 0u);
    EXPECT_EQ(otm->otmsCharSlopeRise, 1);
    EXPECT_EQ(otm->otmsCharSlopeRun, 0);
    EXPECT_EQ(otm->otmItalicAngle, 0);
    EXPECT_EQ(otm->otmEMSquare, 1000u);
    // The typographic lines span just the em, 16 + 4 = 20, while the Mac lines further down span
    // the 1100 hhea units, 17 + 5 = 22. Both differ from the 24 pixel cell in the text metrics.
    EXPECT_EQ(otm->otmAscent, 16);
    EXPECT_EQ(otm->otmDescent, -4);
    EXPECT_EQ(otm->otmLineGap, 4u);
    EXPECT_EQ(otm->otmsCapEmHeight, 14u);
    EXPECT_EQ(otm->otmsXHeight, 8u);
    // Heights grow upwards here, so the top, 14, is greater than the bottom, -4.
    EXPECT_EQ(otm->otmrcFontBox, (RECT{-2, 14, 10, -4}));
    EXPECT_EQ(otm->otmMacAscent, 17);
    EXPECT_EQ(otm->otmMacDescent, -5);
    EXPECT_EQ(otm->otmMacLineGap, 4u);
    EXPECT_EQ(otm->otmusMinimumPPEM, 8u);
    EXPECT_EQ(otm->otmptSubscriptSize, (POINT{13, 12}));
    EXPECT_EQ(otm->otmptSubscriptOffset, (POINT{0, 2}));
    EXPECT_EQ(otm->otmptSuperscriptSize, (POINT{13, 12}));
    EXPECT_EQ(otm->otmptSuperscriptOffset, (POINT{0, 7}));
    // Strike-out from OS/2, the underline from post (its top, 6 px below the baseline).
    EXPECT_EQ(otm->otmsStrikeoutSize, 1u);
    EXPECT_EQ(otm->otmsStrikeoutPosition, 6);
    EXPECT_EQ(otm->otmsUnderscoreSize, 2);
    EXPECT_EQ(otm->otmsUnderscorePosition, -6);
    // The name fields hold byte offsets from the start of the record, not addresses, so the offset
    // is added to the buffer before the string is read.
    auto name = [&](char16_t* field) {
        return std::u16string(reinterpret_cast<const char16_t*>(buffer.data() + reinterpret_cast<uintptr_t>(field)));
    };
    EXPECT_EQ(name(otm->otmpFamilyName), family);
    EXPECT_EQ(name(otm->otmpFaceName), family);
    EXPECT_EQ(name(otm->otmpStyleName), style);
    EXPECT_EQ(name(otm->otmpFullName), unique);

    // Room for the record alone: no names; less than the record: nothing.
    OUTLINETEXTMETRICW record;
    EXPECT_EQ(GetOutlineTextMetricsW(screen.dc, sizeof record, &record), sizeof record);
    EXPECT_EQ(record.otmSize, sizeof record);
    EXPECT_EQ(record.otmpFamilyName, nullptr);
    EXPECT_EQ(record.otmsUnderscorePosition, -6);
    EXPECT_EQ(GetOutlineTextMetricsW(screen.dc, sizeof record - 1, &record), 0u);

    // The single-byte form: the same record with byte characters and byte names.
    const UINT totalA = GetOutlineTextMetricsA(screen.dc, 0, nullptr);
    // The names take half the bytes, 42 instead of 84, as each character and terminator is one
    // byte.
    ASSERT_EQ(totalA, sizeof(OUTLINETEXTMETRICA) + names / 2);
    std::vector<uint8_t> bufferA(totalA);
    auto* otmA = reinterpret_cast<OUTLINETEXTMETRICA*>(bufferA.data());
    ASSERT_EQ(GetOutlineTextMetricsA(screen.dc, totalA, otmA), totalA);
    EXPECT_EQ(otmA->otmTextMetrics.tmLastChar, 0xFF);
    EXPECT_EQ(otmA->otmsUnderscoreSize, 2);
    EXPECT_EQ(otmA->otmsStrikeoutPosition, 6);
    EXPECT_STREQ(reinterpret_cast<const char*>(bufferA.data() + reinterpret_cast<uintptr_t>(otmA->otmpStyleName)),
                 "Regular");
}

// The three widths add up to the advance: 1 + 8 + 1 = 10 for H and -2 + 6 + 2 = 6 for J. A
// negative first width starts the ink left of the pen; a negative last one, as for R, lets the ink
// run past the advance.
TEST(CharWidths, BoxGlyphsHaveWholePixelAbcWidths) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    struct Case {
        char16_t c;
        int32_t a;
        UINT b;
        int32_t cWidth;
    };
    // 'x' is not in the font: the missing glyph's widths.
    for (const Case& k : {Case{u'H', 1, 8, 1},
                          {u'L', 2, 4, 2},
                          {u'R', 0, 10, -3},
                          {u'J', -2, 6, 2},
                          {u'g', 1, 6, 1},
                          {u' ', 0, 0, 5},
                          {u'x', 1, 6, 1}}) {
        SCOPED_TRACE(static_cast<char>(k.c));
        ABC abc{};
        ASSERT_TRUE(GetCharABCWidthsW(screen.dc, k.c, k.c, &abc));
        EXPECT_EQ(abc.abcA, k.a);
        EXPECT_EQ(abc.abcB, k.b);
        EXPECT_EQ(abc.abcC, k.cWidth);
    }
    // Both ends of the character range are included, so H to J fills three entries. A range that
    // runs backwards is refused, as is a null array.
    ABC range[3];
    ASSERT_TRUE(GetCharABCWidthsW(screen.dc, u'H', u'J', range));
    EXPECT_EQ(range[2].abcA, -2); // H, I (missing), J
    EXPECT_EQ(range[1].abcB, 6u);
    EXPECT_FALSE(GetCharABCWidthsW(screen.dc, u'J', u'H', range));
    EXPECT_FALSE(GetCharABCWidthsW(screen.dc, u'H', u'H', nullptr));
}

TEST(TextExtent, SumOfRoundedAdvancesAndTheHeight) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    struct Case {
        std::u16string text;
        LONG width;
    };
    // A surrogate pair is one character, one that no font has here; so is a lone surrogate.
    for (const Case& k : {Case{u"HLRJ g", 10 + 8 + 7 + 6 + 5 + 8},
                          {u"", 0},
                          {u"\U0010FFFD", 8},
                          {u"H\xD800", 18},
                          {u"\U0001D400", 9}}) {
        // Starts at -1 so that the empty text has to write its width of 0; its height is still the
        // full 24.
        SIZE size{-1, -1};
        ASSERT_TRUE(GetTextExtentPoint32W(screen.dc, k.text.data(), static_cast<int32_t>(k.text.size()), &size));
        EXPECT_EQ(size.cx, k.width);
        EXPECT_EQ(size.cy, 24);
    }
    SIZE size;
    EXPECT_FALSE(GetTextExtentPoint32W(screen.dc, u"H", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(screen.dc, nullptr, 1, &size));
    // The number is not the handle of a context, so the call fails rather than measuring with some
    // default.
    EXPECT_FALSE(GetTextExtentPoint32W(0x1234, u"H", 1, &size));
}

TEST(TextExtent, ShapedAdvancesRoundAsTheCharactersOwn) {
    // At sizes where DejaVu's advances are fractions of pixels, the shaped extent is still the
    // sum of each character's rounded advance.
    ScreenContext screen;
    const std::u16string text = u"Hello, World 0123 \u05E9\u05DC\u05D5\u05DD";
    for (LONG height : {-11, -12, -17, -23}) {
        SCOPED_TRACE(height);
        SelectedFont font(screen.dc, logFont(sansFace, height));
        LONG sum = 0;
        // Going through the text one UTF-16 unit at a time is enough, as it holds no surrogate
        // pairs. The Hebrew run may be reordered for display, but the sum does not depend on the
        // order.
        for (char16_t c : text) {
            ABC abc;
            ASSERT_TRUE(GetCharABCWidthsW(screen.dc, c, c, &abc));
            // abcB is unsigned; the cast keeps the sum signed when one of the other widths is
            // negative.
            sum += abc.abcA + static_cast<LONG>(abc.abcB) + abc.abcC;
        }
        SIZE size;
        ASSERT_TRUE(GetTextExtentPoint32W(screen.dc, text.data(), static_cast<int32_t>(text.size()), &size));
        EXPECT_EQ(size.cx, sum);
    }
}

// One unit to the pixel leaves nothing to round, so the expected values are the font's own
// numbers.
TEST(TextMetrics, DejaVuSansMeasuresFromItsOutlines) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(sansFace, -2048));
    // At 2048 pixels per em DejaVu's font units are pixels.
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(screen.dc, &tm));
    EXPECT_EQ(tm.tmAscent, 1901);
    EXPECT_EQ(tm.tmDescent, 483);
    ABC abc;
    ASSERT_TRUE(GetCharABCWidthsW(screen.dc, u'o', u'o', &abc));
    // Adding the unsigned abcB makes the first sum unsigned, so it is cast back before abcC, which
    // may be negative, is added.
    EXPECT_EQ(static_cast<int32_t>(abc.abcA + abc.abcB) + abc.abcC, 1253); // the advance of 'o'
}

} // namespace
} // namespace host
