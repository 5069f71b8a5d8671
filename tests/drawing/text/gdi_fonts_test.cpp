/*
 * Converts font descriptions to Windows LOGFONTW records and back, and checks the sizes, styles
 * and face names on both sides. Point sizes become pixel heights through dpi / 72, with the sign
 * turned round, and the way back undoes this. The last tests read the default font from system
 * metrics and colours and create a real font, so displays and settings have to be in place before
 * those calls.
 */
#include "drawing/text/gdi_fonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "drawing/drawing_constants.h"
#include "host/winsys/system_metrics.h"
#include "tests/support/null_driver.h"
#include "tests/support/test_fonts.h"

namespace zt {
namespace {

using namespace host;

TEST(FontSpecToLogFont, HeightsRoundHalfToEvenAndSaturate) {
    struct Case {
        int32_t dpi;
        float size;
        LONG height;
    };
    // A negative lfHeight asks for a character height and a positive one for a cell height, so
    // ordinary sizes come out negative. Results too large for the field stop at INT32_MAX in
    // either direction, a magnitude that can be negated without overflow, and NaN becomes 0.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // dpi x size / 72: 12, 18, then the ties 0.5, 1.5, 2.5 and 6.5 (to even), 17.5 (to 18).
    for (const Case& c : {Case{96, 9, -12},
                          {144, 9, -18},
                          {96, 7.5f, -10},
                          {144, 10.5f, -21},
                          {96, 0.375f, 0},
                          {96, 1.125f, -2},
                          {96, 1.875f, -2},
                          {144, 3.25f, -6},
                          {96, 13.125f, -18},
                          {96, -9, 12},
                          {96, 1e30f, -INT32_MAX},
                          {96, -1e30f, INT32_MAX},
                          {96, inf, -INT32_MAX},
                          {96, nan, 0}}) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.size << " pt");
        LOGFONTW f;
        ASSERT_TRUE(fontSpecToLogFont(f, c.dpi, FaceName(u"Zt Box"), c.size, 0));
        EXPECT_EQ(f.lfHeight, c.height);
    }
}

TEST(FontSpecToLogFont, StylesAndTheFixedFields) {
    struct Case {
        FontStyle style;
        LONG weight;
        uint8_t italic, underline, strikeOut;
    };
    // The style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strikeout. So 3 is bold italic
    // and 15 is everything. Without the bold bit the weight is 0, which leaves the choice to the
    // system.
    for (const Case& c :
         {Case{0, 0, 0, 0, 0}, {3, 700, 1, 0, 0}, {4, 0, 0, 1, 0}, {8, 0, 0, 0, 1}, {15, 700, 1, 1, 1}}) {
        SCOPED_TRACE(int(c.style));
        LOGFONTW f;
        // A leftover value that the conversion must overwrite; the record is otherwise
        // uninitialised, so every field checked here has to be written by the call.
        f.lfWidth = 99;
        fontSpecToLogFont(f, 96, FaceName(u"Zt Box"), 9, c.style);
        EXPECT_EQ(f.lfWeight, c.weight);
        EXPECT_EQ(f.lfItalic, c.italic);
        EXPECT_EQ(f.lfUnderline, c.underline);
        EXPECT_EQ(f.lfStrikeOut, c.strikeOut);
        EXPECT_EQ(f.lfWidth, 0);
        EXPECT_EQ(f.lfEscapement, 0);
        EXPECT_EQ(f.lfOrientation, 0);
        EXPECT_EQ(f.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(f.lfQuality, PROOF_QUALITY);
        EXPECT_EQ(f.lfOutPrecision, 0);
        EXPECT_EQ(f.lfClipPrecision, 0);
    }
}

TEST(FontSpecToLogFont, FacesOfThirtyTwoCharactersBecomeTheBuiltInFace) {
    // lfFaceName has 32 units including the closing zero, so 31 characters are the most that fit.
    const String longest(31, u'a'), tooLong(32, u'b');
    LOGFONTW f;
    ASSERT_TRUE(fontSpecToLogFont(f, 96, FaceName(longest), 9, 0));
    EXPECT_EQ(String(f.lfFaceName), longest);
    EXPECT_EQ(f.lfFaceName[31], 0);
    ASSERT_TRUE(fontSpecToLogFont(f, 96, FaceName(tooLong), 9, 0));
    EXPECT_EQ(String(f.lfFaceName), builtinFontFace);
    EXPECT_EQ(f.lfHeight, -12); // the record is still built
}

TEST(LogFontToFontSpec, SizesStylesAndFaces) {
    struct Case {
        LONG height, weight;
        uint8_t italic, underline, strikeOut;
        int32_t dpi;
        float size;
        FontStyle style;
    };
    // Size is -height x 72 / dpi, so -13 at 96 DPI gives 9.75 and a positive height gives a
    // negative size. Bold starts at weight 700: 699 does not count, 1000 does. Style 13 is bold,
    // underline and strikeout, 1 + 4 + 8.
    for (const Case& c : {Case{-12, 400, 0, 0, 0, 96, 9, 0},
                          {-18, 699, 1, 0, 0, 144, 9, 2},
                          {-13, 700, 0, 1, 1, 96, 9.75f, 13},
                          {16, 1000, 0, 0, 0, 96, -12, 1}}) {
        SCOPED_TRACE(c.height);
        // Zeroed first, so the 31 characters copied in below are still followed by a zero.
        LOGFONTW f{};
        f.lfHeight = c.height;
        f.lfWeight = c.weight;
        f.lfItalic = c.italic;
        f.lfUnderline = c.underline;
        f.lfStrikeOut = c.strikeOut;
        const String face(31, u'z');
        std::copy(face.begin(), face.end(), f.lfFaceName);
        FontSpec spec;
        spec.textColor = makeRgbTriple(1, 2, 3);
        logFontToFontSpec(f, c.dpi, spec);
        EXPECT_EQ(spec.size, c.size);
        EXPECT_EQ(spec.style, c.style);
        EXPECT_EQ(spec.face.text(), face);
        EXPECT_EQ(spec.textColor, makeRgbTriple(1, 2, 3)); // colours are left alone
    }
    // A record whose name fills all 32 units without a zero keeps 31.
    LOGFONTW full{};
    // With no zero anywhere in the array, a search for the end of the name has to stop at the
    // array's own limit.
    std::fill(std::begin(full.lfFaceName), std::end(full.lfFaceName), u'q');
    FontSpec spec;
    logFontToFontSpec(full, 96, spec);
    EXPECT_EQ(spec.face.text(), String(31, u'q'));
}

TEST(DefaultUiFont, TheMessageFontInTheButtonColours) {
    test::ScopedDisplayFacts saved;
    FontSpec font;
    defaultUiFont(font);
    EXPECT_EQ(font.face.text(), u"sans-serif");
    EXPECT_EQ(font.size, 9);
    EXPECT_EQ(font.style, 0);
    EXPECT_EQ(font.textColor, makeRgbTriple(0, 0, 0));
    EXPECT_EQ(font.backgroundColor, makeRgbTriple(240, 240, 240));
    EXPECT_FALSE(font.transparent);

    // Set metrics and colours, at 144 DPI.
    DisplayInfo large;
    large.dpi = 144;
    test::nullDriver().setDisplays({large});
    NONCLIENTMETRICSW metrics{};
    // Windows uses cbSize to tell which layout of the structure the caller has, so it must be set
    // before the call.
    metrics.cbSize = sizeof metrics;
    // Reads the current metrics first, so that writing them back changes only the message font's
    // fields set below.
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    metrics.lfMessageFont.lfHeight = -27;
    metrics.lfMessageFont.lfWeight = FW_BOLD;
    metrics.lfMessageFont.lfItalic = 1;
    const String face = test::boxFace;
    std::copy(face.begin(), face.end() + 1, metrics.lfMessageFont.lfFaceName);
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    // The two arrays pair up by position: the button face becomes the background colour and the
    // button text the text colour.
    const int32_t indices[] = {COLOR_BTNFACE, COLOR_BTNTEXT};
    const DWORD colors[] = {RGB(10, 20, 30), RGB(200, 100, 50)};
    ASSERT_TRUE(SetSysColors(2, indices, colors));
    defaultUiFont(font);
    // The font already holds its own values, so the system settings can go back before the checks
    // run.
    resetNonClientMetrics();
    resetSysColors();
    EXPECT_EQ(font.face.text(), face);
    // 27 pixels x 72 / 144 DPI = 13.5 points.
    EXPECT_EQ(font.size, 13.5f);
    EXPECT_EQ(font.style, fontBold | fontItalic);
    EXPECT_EQ(font.textColor, makeRgbTriple(200, 100, 50));
    EXPECT_EQ(font.backgroundColor, makeRgbTriple(10, 20, 30));
}

TEST(GdiFonts, CreatedAtTheScreensVerticalDpi) {
    test::ScopedDisplayFacts saved;
    DisplayInfo large;
    large.dpi = 144;
    // Has to come before the font is created, which reads the DPI at that point. At 96 DPI the
    // same 10 points would round to 13 pixels instead of 20.
    test::nullDriver().setDisplays({large});
    // 10 points at 144 DPI is 20 pixels per em: the box font's 24-pixel cell.
    ScreenFont screen(makeFontSpec(FaceName(test::boxFace), 10, 0, {}, {}, true));
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(screen.dc(), &tm));
    // tmHeight measures the whole cell, ascent plus descent, which is why it is 24 and not the 20
    // pixels asked for.
    EXPECT_EQ(tm.tmHeight, 24);
}

} // namespace
} // namespace zt
