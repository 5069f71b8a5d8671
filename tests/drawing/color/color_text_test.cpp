#include "drawing/color/color_text.h"

#include <gtest/gtest.h>

#include "drawing/drawing_constants.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

Utf8Text t(std::string_view s) {
    return Utf8Text::fromBytes(s);
}

TEST(ParseColor, FormsAsTable) {
    constexpr Color fallback = 0x12345678;
    struct Case {
        const char* text;
        Color expected;
    };
    const Case cases[] = {
        // '#' colours are RRGGBB, decimal ones GDI colour references (red lowest).
        {"#FF0000", 0xFFFF0000},
        {"255", 0xFFFF0000},
        {"#00FF00", 0xFF00FF00},
        {"65280", 0xFF00FF00},
        {"16711680", 0xFF0000FF},
        {"#0000ff", 0xFF0000FF},
        {"#12FF0000", 0xFFFF0000},
        {"-1", 0xFFFFFFFF},
        {"#ZZ", 0xFF000000},
        {"x", 0xFF000000},
        // The alpha field, decimal or '#', below 255 keeps its low eight bits, else 255.
        {"#FF0000,128", 0x80FF0000},
        {"#FF0000,#80", 0x80FF0000},
        {"255,999", 0xFFFF0000},
        {"255,x", 0xFFFF0000},
        {"255,", 0xFFFF0000},
        {"255,-2", 0xFEFF0000},
        // Channels keep their low eight bits, without clamping.
        {"1,2,3", 0xFF010203},
        {"1,2,3,4", 0x04010203},
        {"300,0,0", 0xFF2C0000},
        {"1,2,3,999", 0xE7010203},
        {"1,#2,3", 0xFF010003},
        // Blanks may lead a field but not follow it.
        {" 1, 2, 3", 0xFF010203},
        {"1 ,2,3", 0xFF000203},
        {" #FF0000", 0xFF000000},
        {"", fallback},
        {"1,2,3,4,5", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseColor(t(c.text), fallback), c.expected);
    }
}

TEST(ParseColor, DefaultFormsAndUtf16) {
    EXPECT_EQ(parseColor(t("")), transparentColor);
    EXPECT_EQ(parseColor(t("1,2,3")), 0xFF010203u);
    EXPECT_EQ(parseColor(String(u"#FF0000,128")), 0x80FF0000u);
    EXPECT_EQ(parseColor(String(u"1,2,3,4,5")), transparentColor);
    // A character outside ASCII is no digit in either form.
    EXPECT_EQ(parseColor(String(u"1,2,\u0663")), 0xFF010200u);
}

TEST(ParseColorField, HashOrDecimal) {
    SplitText split;
    split.split(t("#1A,-7,,#"), ',');
    int32_t value = 0;
    EXPECT_TRUE(parseColorField(split, 0, 5, value));
    EXPECT_EQ(value, 0x1A);
    EXPECT_FALSE(parseColorField(split, 1, 5, value));
    EXPECT_EQ(value, -7);
    EXPECT_FALSE(parseColorField(split, 2, 5, value));
    EXPECT_EQ(value, 5);
    // An empty digit range reads as 0.
    EXPECT_TRUE(parseColorField(split, 3, 5, value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(parseColorField(split, 4, 5, value));
    EXPECT_EQ(value, 5);
}

} // namespace
} // namespace zt
