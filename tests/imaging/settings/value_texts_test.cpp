/*
 * Checks the small conversions behind settings values: copying value arrays, splitting a colour
 * into bytes, recognising a fixed text, printing floats and parsing a prefixed line. Outputs are
 * filled beforehand with marker values, so that a missing or extra write shows.
 */
#include "imaging/settings/value_texts.h"

#include <gtest/gtest.h>

#include "foundation/text/utf16.h"
#include "imaging/imaging_constants.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(ValueTexts, AssignValueArrayKeepsBits) {
    // Longer than the values assigned, so old entries left behind would show.
    std::vector<uint32_t> target{7, 7, 7, 7, 7};
    const uint32_t values[] = {0xFFFFFFFF, 0x80000000, 3};
    assignValueArray(target, values, 3);
    EXPECT_EQ(target, (std::vector<uint32_t>{0xFFFFFFFF, 0x80000000, 3}));
    assignValueArray(target, values, 1);
    EXPECT_EQ(target, (std::vector<uint32_t>{0xFFFFFFFF}));
    // A null pointer is accepted with a count of 0 and empties the target.
    assignValueArray(target, nullptr, 0);
    EXPECT_TRUE(target.empty());
    EXPECT_ASSERTION(assignValueArray(target, values, -1), "value array");
}

TEST(ValueTexts, BytesFixedTextAndFloats) {
    uint8_t bytes[4] = {0, 0, 0, 99};
    // The top byte 0xAB is dropped and red comes first; the 99 shows that a fourth byte is not
    // written.
    rgbToBytes(bytes, 0xAB123456);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0x56);
    EXPECT_EQ(bytes[3], 99);

    EXPECT_TRUE(equalsFixedText(settingTexts::fixedValueText));
    const String fixed = settingTexts::fixedValueText;
    EXPECT_FALSE(equalsFixedText(fixed + u" "));
    EXPECT_FALSE(equalsFixedText(fixed.substr(1)));
    EXPECT_FALSE(equalsFixedText(u""));

    // At most six decimals, rounded, without trailing zeros or a bare point.
    EXPECT_EQ(floatText6(1.5), u"1.5");
    EXPECT_EQ(floatText6(2), u"2");
    EXPECT_EQ(floatText6(1.0 / 3), u"0.333333");
    EXPECT_EQ(floatText6(-1.23456789), u"-1.234568");
}

TEST(ValueTexts, TwoIntsAndText) {
    const String prefix(settingTexts::twoIntsLinePrefix);
    // A field that is reached but is empty, malformed or too large gives 0, not the old value.
    // Blanks before a number are skipped, but one after it spoils it: "5 :6:t" gives 0 and 6.
    // Further colons belong to the text, and an empty text leaves the old one.
    struct Case {
        String line;
        int32_t first, second;
        String text;
    };
    // Outputs start at -1, -2 and "old": a field the line does not reach leaves them so.
    const Case cases[] = {
        {u"", -1, -2, u"old"},
        {u"short", -1, -2, u"old"},
        {prefix.substr(0, 12) + u"9", -1, -2, u"old"}, // 13 characters: all prefix
        {prefix, -1, -2, u"old"},
        {prefix + u"5", 5, -2, u"old"},
        {prefix + u"5:", 5, -2, u"old"},
        {prefix + u"5:6", 5, 6, u"old"},
        {prefix + u"5:6:", 5, 6, u"old"},
        {prefix + u"5:6:name", 5, 6, u"name"},
        {prefix + u"5:6:a:b:", 5, 6, u"a:b:"},
        {prefix + u"  5:\t6:  x y", 5, 6, u"x y"},
        {prefix + u"5::t", 5, 0, u"t"},
        {prefix + u"x:-6:t", 0, -6, u"t"},
        {prefix + u"5 :6:t", 0, 6, u"t"},
        {prefix + u"99999999999:+7:t", 0, 7, u"t"},
        // The prefix is skipped, not read.
        {u"ABCDEFGHIJKLM1:2:z", 1, 2, u"z"},
    };
    for (const Case& c : cases) {
        int32_t first = -1, second = -2;
        String text = u"old";
        parseTwoIntsAndText(c.line, first, second, text);
        EXPECT_EQ(first, c.first) << utf16ToUtf8(c.line);
        EXPECT_EQ(second, c.second) << utf16ToUtf8(c.line);
        EXPECT_EQ(text, c.text) << utf16ToUtf8(c.line);
    }
}

} // namespace
} // namespace zt
