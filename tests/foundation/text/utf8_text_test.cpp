/*
 * Checks byte texts through three stages: parsing them, cutting ranges out of them and building
 * new ones. Most texts come from t(), which wraps a literal's bytes. Parsers given a default
 * return it on bad input, so the parser tables pick a default that no valid row produces. The
 * builder tests edit one buffer step by step and then take its bytes with finish(), which leaves
 * the builder empty.
 */
#include "foundation/text/utf8_text.h"

#include <cmath>

#include <gtest/gtest.h>

#include "foundation/core/guid.h"
#include "foundation/text/numbers.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

Utf8Text t(std::string_view s) {
    return Utf8Text::fromBytes(s);
}

// No row spells the number -1, so an expected -1 always means that the default came back. Leading
// blanks are skipped, and so is \b, but a tab or a trailing blank fails the parse. 2147483650
// overflows through its first nine digits, 2147483648 only through its last.
TEST(Utf8TextParsers, IntegersFollowTheSignBlankAndOverflowRules) {
    struct Case {
        std::string_view text;
        int32_t expected;
    } cases[] = {
        {"2147483647", 2147483647},
        {"2147483648", -1},
        {"-2147483648", INT32_MIN},
        {"-2147483649", -1},
        {"  +12", 12},
        {"- 12", -1},
        {"12 ", -1},
        {"", -1},
        {"0000000007", 7},
        {"\b5", 5},
        {"\t5", -1},
        {"+-5", -1},
        {"99999999999", -1},
        {"12a", -1},
        {"-0", 0},
        {"2147483650", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(t(c.text).parseIntRange(-1), c.expected) << c.text;
    // The range starts at index 1 and takes three bytes, so the letters on both sides are not
    // seen.
    EXPECT_EQ(t("x123y").parseIntRange(-1, 1, 3), 123);
    EXPECT_EQ(t("12").parseInt(), 12);
}

// The negative limit is one larger in magnitude than the positive one, so 9223372036854775808
// parses only with its minus sign.
TEST(Utf8TextParsers, Int64CoversTheWholeRange) {
    EXPECT_EQ(t("9223372036854775807").parseInt64Range(-1), INT64_MAX);
    EXPECT_EQ(t("-9223372036854775808").parseInt64Range(-1), INT64_MIN);
    EXPECT_EQ(t("9223372036854775808").parseInt64Range(-1), -1);
    EXPECT_EQ(t("-9223372036854775809").parseInt64Range(-1), -1);
    EXPECT_EQ(t(" -42").parseInt64Range(-1), -42);
}

// A lone point gives 0 while an empty text gives the default -7. A blank after the e is accepted,
// so "1e 2" is 100, but an exponent far beyond the range of a double fails.
TEST(Utf8TextParsers, Floats) {
    struct Case {
        std::string_view text;
        double expected;
    } cases[] = {
        {"1.5", 1.5}, {".5", 0.5}, {"5.", 5}, {"1e3", 1000},    {"1.5E-2", 0.015}, {"1e", -7},    {"1.2.3", -7},
        {"1,5", -7},  {".", 0},    {"", -7},  {" +2.25", 2.25}, {"1e+2", 100},     {"1e 2", 100}, {"1e2147483647", -7},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(t(c.text).parseFloatRange(-7), c.expected) << c.text;
    double minusZero = t("-0").parseFloatRange(1);
    // Minus zero compares equal to 0.0, so only the sign bit shows that the minus was kept.
    EXPECT_EQ(minusZero, 0.0);
    EXPECT_TRUE(std::signbit(minusZero));
}

// A 0x prefix is an error and gives the default 7, yet an empty text gives 0. Nine digits are no
// error either: the top one is shifted out and the low 32 bits stay.
TEST(Utf8TextParsers, HexAndBool) {
    EXPECT_EQ(t("fF").parseHexRange(7), 255u);
    EXPECT_EQ(t("0x10").parseHexRange(7), 7u);
    EXPECT_EQ(t("").parseHexRange(7), 0u);
    EXPECT_EQ(t("123456789").parseHexRange(7), 0x23456789u);
    EXPECT_TRUE(t("1").parseBoolRange());
    for (auto s : {"01", "0", "true", ""}) EXPECT_FALSE(t(s).parseBoolRange()) << s;
}

TEST(Utf8Text, RangesShareOrCopy) {
    Utf8Text text = t("hello world");
    EXPECT_TRUE(text.subText(0, 100).sharesBytesWith(text));
    EXPECT_FALSE(text.subText(0, 100, true).sharesBytesWith(text));
    EXPECT_EQ(text.subText(6, 5).view(), "world");
    EXPECT_TRUE(text.subText(20, 5).isEmpty());
    EXPECT_TRUE(text.subText(-3, 0).isEmpty());
    // Eleven bytes less a start of 8 leave 3, whatever larger count is asked for.
    EXPECT_EQ(text.clampCount(8, 100), 3);
    EXPECT_EQ(text.clampCount(-1, 2), 2);
    EXPECT_EQ(text.clampCount(20, 2), 0);
    uint8_t buffer[4] = {};
    // Five bytes remain from index 6, but after the offset of 1 only three go into the buffer, at
    // indexes 1 to 3.
    EXPECT_EQ(text.copyBytesTo(6, 10, buffer, 3, 1), 3);
    EXPECT_EQ(buffer[1], 'w');
    EXPECT_EQ(buffer[3], 'r');
    EXPECT_ASSERTION(text.byteAt(11), "byte index");
}

TEST(Utf8Text, EqualsRange) {
    Utf8Text a = t("abc");
    Utf8Text b = t("xabcx");
    EXPECT_TRUE(a.equalsRange(b, 1, 3));
    EXPECT_FALSE(a.equalsRange(b, 1, 2));
    Utf8Text shared = a;
    EXPECT_TRUE(a.equalsRange(shared));
    // Sharing bytes must not short-cut the comparison: the range from 1 holds "bc", not "abc".
    EXPECT_FALSE(a.equalsRange(shared, 1, 3));
    EXPECT_TRUE(Utf8Text().equalsRange(emptyUtf8Text));
}

// An index of -1 inserts at the end. The length grows from 5 to 11 with "hello ", to 22 with the
// eleven characters of INT32_MIN, and to 23 with the comma.
TEST(Utf8Builder, GrowsInsertsAndHandsOverItsBytes) {
    Utf8Builder b;
    b.append("world");
    b.insertBytes(0, "hello ");
    b.insertInt(-1, INT32_MIN);
    b.insertSpace(5, 1, ',');
    EXPECT_EQ(b.length(), 23);
    Utf8Text text = b.finish();
    EXPECT_EQ(text.view(), "hello, world-2147483648");
    EXPECT_EQ(b.length(), 0);
    EXPECT_TRUE(b.finish().isEmpty());
}

// Only zeros after the decimal point go, along with a point left bare, so 100 and 1e20 keep
// theirs.
TEST(Utf8Builder, FloatsDropTrailingZeros) {
    struct Case {
        double value;
        int digits;
        std::string_view expected;
    } cases[] = {{0.5, 16, "0.5"}, {100, 16, "100"}, {-2.25, 16, "-2.25"}, {2.0, 3, "2"},
                 {1.5, 3, "1.5"},  {2.0, 0, "2"},    {-0.0, 4, "-0"},      {1e20, 2, "100000000000000000000"}};
    for (const auto& c : cases) {
        Utf8Builder b;
        b.insertFloat(-1, c.value, c.digits);
        EXPECT_EQ(b.finish().view(), c.expected) << c.value;
    }
}

// Both two-byte pairs, \r\n and \n\r, end one line, while \n\n ends two and yields the empty line.
// nextLine steps on from the current line, so pos and length must describe it; lineLengthAt
// supplies the first length.
TEST(Utf8TextLines, EndingsAreCrLfLfCrOrSingle) {
    Utf8Text text = t("a\r\nbb\n\nc\rd\n\re");
    std::vector<std::string> lines;
    int32_t pos = 0, length = 0;
    ASSERT_TRUE(lineLengthAt(text, 0, length));
    lines.push_back(std::string(text.subText(pos, length).view()));
    while (nextLine(text, pos, length)) lines.push_back(std::string(text.subText(pos, length).view()));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "bb", "", "c", "d", "e"}));
    EXPECT_EQ(pos, text.length());
    EXPECT_FALSE(lineLengthAt(text, text.length(), length));
    int32_t mid = 0, midLength = 0;
    // Position 0 with length 0 points at the letter a, where no line ends.
    EXPECT_ASSERTION(nextLine(text, mid, midLength), "line ending");
}

TEST(Utf8Text, GuidsAsText) {
    Guid guid{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    Utf8Text text = guidToUtf8Text(guid);
    // 32 hex digits, 4 hyphens and 2 braces.
    EXPECT_EQ(text.length(), 38);
    EXPECT_EQ(text.toString(), guidToString(guid));
    Utf8Builder b;
    b.append("id=");
    b.insertGuid(-1, guid);
    EXPECT_EQ(b.finish().view().substr(3), text.view());
}

// Five digits do not fit in the three bytes left from index 5, so the result is negative and the
// buffer stays zero.
TEST(FormatIntInto, WritesNothingWhenItDoesNotFit) {
    uint8_t buffer[8] = {};
    EXPECT_EQ(formatIntInto(12345, buffer, 7, 5, 8), -5);
    EXPECT_EQ(buffer[5], 0);
    EXPECT_EQ(formatIntInto(-12, buffer, 7, 1, 8), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 1, 3), "-12");
}

} // namespace
} // namespace zt
