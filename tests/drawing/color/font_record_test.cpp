/*
 * Checks font records: copying selected parts from one to another, comparing them, and turning
 * face and style into text such as "Arial:bold" and back. The record tests start from arial() and
 * change a few fields, so a failure points at the fields involved. Sizes are floats and may be
 * NaN, which affects both the change report of assignFontSpecParts and the comparisons. The later
 * tests give parseFontSpecText hand-written texts first, then the output of fontSpecText for all
 * sixteen styles.
 */
#include "drawing/color/font_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/support/test_main.h"

namespace zt {
namespace {

// NaN is unequal even to itself, so a size test written with == or != sees a difference wherever
// it appears.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

const RgbTriple black = makeRgbTriple(0, 0, 0);
const RgbTriple red = makeRgbTriple(255, 0, 0);
const RgbTriple white = makeRgbTriple(255, 255, 255);

FontSpec arial() {
    return makeFontSpec(u"Arial", 10, fontBold, black, white, false);
}

// Two NaN sizes count as equal here, or the rows that copy a NaN could not match their expected
// record. The background is compared even between transparent records, which is stricter than
// sameFontColors and shows whether an ignored colour was copied after all.
bool sameRecord(const FontSpec& a, const FontSpec& b) {
    return a.face == b.face && (a.size == b.size || (std::isnan(a.size) && std::isnan(b.size))) && a.style == b.style &&
           a.textColor == b.textColor && a.backgroundColor == b.backgroundColor && a.transparent == b.transparent;
}

TEST(FontSpec, AssignPartsPerMaskBit) {
    struct Case {
        const char* what;
        uint32_t mask;
        std::function<void(FontSpec&)> changeSource;
        std::function<void(FontSpec&)> changeDestination;
        bool changed;
    };
    const auto none = [](FontSpec&) {};
    const Case cases[] = {
        {"face", fontFacePart, [](FontSpec& s) { s.face = u"Tahoma"; }, none, true},
        {"face differing in case", fontFacePart, [](FontSpec& s) { s.face = u"arial"; }, none, true},
        {"equal face", fontFacePart, none, none, false},
        {"size", fontSizePart, [](FontSpec& s) { s.size = 12; }, none, true},
        {"NaN source size", fontSizePart, [](FontSpec& s) { s.size = nan; }, none, true},
        {"NaN on both sides", fontSizePart, [](FontSpec& s) { s.size = nan; }, [](FontSpec& d) { d.size = nan; }, true},
        {"style", fontStylePart, [](FontSpec& s) { s.style = fontItalic; }, none, true},
        {"text colour", fontColorsPart, [](FontSpec& s) { s.textColor = red; }, none, true},
        {"transparent flag", fontColorsPart, [](FontSpec& s) { s.transparent = true; }, none, true},
        {"background of transparent records", fontColorsPart,
         [](FontSpec& s) {
             // Both records end up transparent, so the red background does not count as a
             // difference: the call returns false and the destination keeps its white.
             s.transparent = true;
             s.backgroundColor = red;
         },
         [](FontSpec& d) { d.transparent = true; }, false},
        {"background of filled records", fontColorsPart, [](FontSpec& s) { s.backgroundColor = red; }, none, true},
        {"parts outside the mask", fontFacePart | fontSizePart,
         [](FontSpec& s) {
             // Style and text colour differ, but the mask names face and size, which are equal, so
             // nothing is copied.
             s.style = 0;
             s.textColor = red;
         },
         none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontSpec source = arial(), destination = arial();
        c.changeSource(source);
        c.changeDestination(destination);
        // The snapshot comes after changeDestination, so it holds exactly what the call is about
        // to see.
        const FontSpec before = destination;
        // The result tells whether a selected part differed. With NaN on both sides it is true,
        // although the copy leaves the size NaN as before.
        EXPECT_EQ(assignFontSpecParts(destination, source, c.mask), c.changed);
        // A change copies the selected part; everything else stays as it was.
        FontSpec expected = before;
        if (c.changed) {
            if (c.mask & fontFacePart) expected.face = source.face;
            if (c.mask & fontSizePart) expected.size = source.size;
            if (c.mask & fontStylePart) expected.style = source.style;
            // The colour part moves as a unit: a row that differs in textColor alone still expects
            // all three fields from the source.
            if (c.mask & fontColorsPart) {
                expected.textColor = source.textColor;
                expected.backgroundColor = source.backgroundColor;
                expected.transparent = source.transparent;
            }
        }
        EXPECT_TRUE(sameRecord(destination, expected));
    }
}

TEST(FontSpec, CopiesShareTheFace) {
    FontSpec a = arial();
    FontSpec b = makeFontSpec(u"Arial", 10, 0, black, white, false);
    // Faces built separately from the same text do not share storage yet compare equal, so
    // equality goes by the text and not by identity.
    EXPECT_FALSE(a.face.sharesTextWith(b.face));
    EXPECT_TRUE(a.face == b.face);
    const FontSpec c = a;
    EXPECT_TRUE(c.face.sharesTextWith(a.face));
    // The face must differ first. With "Arial" still in b, the assignment would find equal faces,
    // report no change and leave b with its own text.
    b.face = u"Tahoma";
    EXPECT_TRUE(assignFontSpecParts(b, a, fontFacePart));
    EXPECT_TRUE(b.face.sharesTextWith(a.face));
    EXPECT_EQ(FaceName().text(), u"");
    EXPECT_TRUE(FaceName() == FaceName(u""));
}

TEST(FontSpec, Comparisons) {
    FontSpec a = arial(), b = arial();
    EXPECT_TRUE(sameFontFace(a, b));
    b.textColor = red;
    EXPECT_TRUE(sameFontFace(a, b));
    EXPECT_FALSE(sameFontColors(a, b));
    b = arial();
    b.style = fontBold | fontUnderline;
    EXPECT_FALSE(sameFontFace(a, b));
    a.size = nan;
    // A record with a NaN size does not match even itself, so a shortcut for identical addresses
    // in sameFontFace would break this.
    EXPECT_FALSE(sameFontFace(a, a));

    // Both records are rebuilt because a still holds the NaN size and b the changed style.
    a = arial(), b = arial();
    a.transparent = b.transparent = true;
    b.backgroundColor = red;
    EXPECT_TRUE(sameFontColors(a, b));
    a.transparent = b.transparent = false;
    EXPECT_FALSE(sameFontColors(a, b));
}

TEST(FontSpec, StyleSuffixForEveryStyle) {
    // The index is the style value, with bold as 1, italic as 2, underline as 4 and strikeout as
    // 8. Index 5 is 4 + 1 and reads "bold, underline".
    const char16_t* expected[16] = {
        u"",
        u"bold",
        u"italic",
        u"bold, italic",
        u"underline",
        u"bold, underline",
        u"italic, underline",
        u"bold, italic, underline",
        u"strikeout",
        u"bold, strikeout",
        u"italic, strikeout",
        u"bold, italic, strikeout",
        u"underline, strikeout",
        u"bold, underline, strikeout",
        u"italic, underline, strikeout",
        u"bold, italic, underline, strikeout",
    };
    for (int style = 0; style < 16; ++style) {
        SCOPED_TRACE(style);
        EXPECT_EQ(fontStyleSuffix(static_cast<FontStyle>(style)), expected[style]);
        // The high four bits are set to show that they do not reach the variant, which keeps bold
        // and italic alone: style 5 becomes 0xF5 and gives 5 & 3 = 1.
        EXPECT_EQ(fontStyleVariant(static_cast<FontStyle>(style | 0xF0)), style & 3);
    }
}

TEST(FontSpec, TextForm) {
    FontSpec font = arial();
    font.style = fontBold | fontItalic;
    EXPECT_EQ(fontSpecText(font), u"Arial:bold, italic");
    // The colon is written even when no style name follows it.
    font.style = 0;
    EXPECT_EQ(fontSpecText(font), u"Arial:");
}

} // namespace
} // namespace zt

namespace zt {
namespace {

TEST(FontSpecText, ParsedBackIntoFaceAndStyle) {
    struct Case {
        const Char* text;
        const Char* face;
        FontStyle style;
    };
    // Style names match by exact case, may follow blanks or tabs but not precede them, and are
    // read from the first four comma-separated fields. In ",,,strikeout" the name is the fourth
    // field and counts; one more comma makes it the fifth and it is dropped.
    const Case cases[] = {
        {u"Arial:bold", u"Arial", fontBold},
        {u"Arial", u"Arial", 0},
        {u"Arial:", u"Arial", 0},
        {u"", u"", 0},
        {u":italic", u"", fontItalic},
        {u"Arial:bold, \titalic", u"Arial", fontBold | fontItalic},
        {u"Arial:bold ", u"Arial", 0},
        {u"Arial:Bold", u"Arial", 0},
        {u"Arial:nonsense,underline", u"Arial", fontUnderline},
        {u"Arial:bold,bold,bold,bold,strikeout", u"Arial", fontBold},
        {u"Arial:italic:bold", u"Arial", fontItalic},
        {u"Arial:,,,strikeout", u"Arial", fontStrikeout},
        {u"Arial:,,,,strikeout", u"Arial", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<Char>::length(c.text)));
        // Both outputs start with stale values, so the rows expecting an empty face or style 0
        // also show that the parser overwrites them.
        String face = u"old";
        FontStyle style = 0xFF;
        parseFontSpecText(c.text, face, style);
        EXPECT_EQ(face, c.face);
        EXPECT_EQ(style, c.style);
    }
}

TEST(FontSpecText, EveryStyleReadsBack) {
    for (int bits = 0; bits < 16; ++bits) {
        const FontSpec font = makeFontSpec(u"Some Face", 9, static_cast<FontStyle>(bits), {}, {}, true);
        String face;
        FontStyle style = 0xFF;
        // The style is written and read again, so separator and names must agree between
        // fontSpecText and the parser.
        parseFontSpecText(fontSpecText(font), face, style);
        EXPECT_EQ(face, u"Some Face");
        EXPECT_EQ(style, bits);
    }
}

} // namespace
} // namespace zt
