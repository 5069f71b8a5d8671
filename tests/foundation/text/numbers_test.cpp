/*
 * Checks conversions between numbers and UTF-16 text, and the small integer helpers for clamping
 * and rounded division. Tables pair an input with its expected result, and the limits of int32_t
 * are included on both sides. Parsing takes the whole text or fails: parseInt throws, while
 * parseIntDefault returns the caller's value.
 */
#include "foundation/text/numbers.h"

#include <gtest/gtest.h>

#include "foundation/core/errors.h"

namespace zt {
namespace {

TEST(NumberText, IntegersAsText) {
    EXPECT_EQ(intToStr(0), u"0");
    // Written as a subtraction because the literal 2147483648 does not fit in a 32-bit int.
    EXPECT_EQ(intToStr(-2147483647 - 1), u"-2147483648");
    struct Hex {
        uint64_t value;
        int32_t minDigits;
        String text;
    } hex[] = {
        {0x1F, 4, u"001F"}, {0x12345, 4, u"12345"},       {0, 0, u"0"},     {0, -3, u"0"},
        {0xABC, 2, u"ABC"}, {0xFFFFFFFF, 8, u"FFFFFFFF"}, {0x10, 1, u"10"},
    };
    for (const auto& h : hex) EXPECT_EQ(intToHex(h.value, h.minDigits), h.text) << h.value;
    // The padding goes in front of the sign, and a text longer than the width is not cut.
    EXPECT_EQ(intToStrPadded(-5, 4, u'0'), u"00-5");
    EXPECT_EQ(intToStrPadded(42, 5, u' '), u"   42");
    EXPECT_EQ(intToStrPadded(123456, 3, u'0'), u"123456");
}

TEST(NumberText, FloatsLoseTrailingZeros) {
    // -0.25 is exact in binary, and its tie goes to the even digit, -0.2. 1e20 switches to
    // exponent form and keeps its zeros.
    struct Case {
        double value;
        int32_t decimals;
        String text;
    } cases[] = {
        {1.5, 3, u"1.5"},   {2.0, 3, u"2"},        {2.0, 0, u"2"},         {-0.25, 1, u"-0.2"},
        {100.0, 2, u"100"}, {3.14159, 2, u"3.14"}, {1e20, 2, u"1.00e+20"}, {0.0005, 3, u"0.001"},
    };
    for (const auto& c : cases) EXPECT_EQ(floatToStr(c.value, c.decimals), c.text) << c.value;
}

TEST(NumberText, ParsingIntegers) {
    struct Case {
        String text;
        bool valid;
        int32_t value;
    } cases[] = {
        {u"42", true, 42},
        {u"-17", true, -17},
        {u"+8", true, 8},
        {u"2147483647", true, 2147483647},
        {u"-2147483648", true, -2147483647 - 1},
        {u"2147483648", false, 0},
        {u"", false, 0},
        {u"-", false, 0},
        {u"12a", false, 0},
        {u" 1", false, 0},
        {u"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseIntDefault(c.text, -99), c.valid ? c.value : -99) << std::string(c.text.begin(), c.text.end());
        if (c.valid) {
            EXPECT_EQ(parseInt(c.text), c.value);
        }
    }
    try {
        parseInt(u"x1");
        FAIL() << "parsed x1";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), "'x1' is not a valid integer");
    }
}

TEST(NumberText, HexDigitsInThreeWidths) {
    uint32_t v32 = 0;
    uint16_t v16 = 0;
    uint8_t v8 = 0;
    EXPECT_TRUE(parseHexDigits(u"x1aF", 2, 3, v32));
    EXPECT_EQ(v32, 0x1AFu);
    EXPECT_TRUE(parseHexDigits(u"BEEF", 1, 4, v16));
    EXPECT_EQ(v16, 0xBEEF);
    EXPECT_TRUE(parseHexDigits(u"7f", 1, 2, v8));
    EXPECT_EQ(v8, 0x7F);
    EXPECT_FALSE(parseHexDigits(u"12 4", 1, 4, v32));
    // Starting at 2, only one digit is left for a count of 2.
    EXPECT_FALSE(parseHexDigits(u"12", 2, 2, v32));
}

TEST(Arithmetic, ClampAndMulDiv) {
    // With the limits reversed the lower one is tested first: 5 < 10 gives 10, while 20 passes
    // that test and is cut to 0.
    EXPECT_EQ(clampInt(5, 10, 0), 10);
    EXPECT_EQ(clampInt(20, 10, 0), 0);
    EXPECT_EQ(clampInt(5, 0, 10), 5);
    // The product is 2 to the power 32, so it needs more than 32 bits before the division.
    EXPECT_EQ(mulDiv(0x40000000, 4, 8), 0x20000000);
    EXPECT_EQ(mulDiv(-7, 3, 2), -10);
    EXPECT_EQ(mulDiv(7, 3, 0), -1);
    EXPECT_EQ(roundedQuotient(5, 2), 3);
    EXPECT_EQ(roundedQuotient(7, 3), 2);
    EXPECT_EQ(roundedQuotient(8, 3), 3);
    EXPECT_EQ(roundedQuotient(0, 9), 0);
    EXPECT_EQ(roundedQuotient(int64_t{1} << 40, 3), 366503875925);
}

} // namespace
} // namespace zt
