/*
 * Checks small helpers side by side: number and text conversion, byte order access, GUID text,
 * character sets, trimming and numbered arguments. Most tests call a function on fixed input and
 * compare the whole result, with tables where many inputs share one check. Text positions start at
 * 1, while byte buffer offsets start at 0. Functions that report failure by returning false are
 * also given input just outside what they accept.
 */
#include "foundation/core/byte_order.h"
#include "foundation/core/guid.h"
#include "foundation/text/char_sets.h"
#include "foundation/text/numbered_args.h"
#include "foundation/text/numbers.h"

#include <set>

#include <gtest/gtest.h>

#include "foundation/core/errors.h"

namespace zt {
namespace {

TEST(NumberText, IntegersAsText) {
    EXPECT_EQ(intToStr(0), u"0");
    EXPECT_EQ(intToStr(-2147483647 - 1), u"-2147483648");
    // minDigits is a minimum: 0x1F is filled up to 001F, while 0x12345 keeps its five digits. Zero
    // still prints one digit when the minimum is 0 or negative.
    struct Hex {
        uint64_t value;
        int32_t minDigits;
        String text;
    } hex[] = {
        {0x1F, 4, u"001F"}, {0x12345, 4, u"12345"},       {0, 0, u"0"},     {0, -3, u"0"},
        {0xABC, 2, u"ABC"}, {0xFFFFFFFF, 8, u"FFFFFFFF"}, {0x10, 1, u"10"},
    };
    for (const auto& h : hex) EXPECT_EQ(intToHex(h.value, h.minDigits), h.text) << h.value;
    EXPECT_EQ(intToStrPadded(-5, 4, u'0'), u"00-5");
    EXPECT_EQ(intToStrPadded(42, 5, u' '), u"   42");
    EXPECT_EQ(intToStrPadded(123456, 3, u'0'), u"123456");
}

TEST(NumberText, FloatsLoseTrailingZeros) {
    // Trailing zeros and a bare decimal point are dropped, so 2.0 with three decimals is 2. The
    // double nearest 0.0005 lies slightly above it, which is why it rounds up to 0.001.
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

TEST(ByteBuffers, LittleAndBigEndianValues) {
    const uint8_t bytes[] = {0xFF, 0x00, 0x00, 0x20, 0x00, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
    // Bytes 1 to 4 are 00 00 20 00, which is 0x2000 = 8192 with the highest byte first. The
    // offsets are odd on purpose of the data, so reads need no alignment.
    EXPECT_EQ(readBigEndianInt32At(bytes, 1), 8192);
    EXPECT_EQ(readInt32At(bytes, 5), 0x12345678);
    // The value has its top bit set, so it is written as unsigned and converted to the negative
    // int64_t.
    EXPECT_EQ(readInt64At(bytes, 5), static_cast<int64_t>(0x9ABCDEF012345678ULL));
    EXPECT_EQ(readInt32At(bytes, 0), 0x200000FF);
    uint8_t out[7] = {};
    writeInt32At(-2, out, 1);
    // -2 is 0xFFFFFFFE, stored lowest byte first at offsets 1 to 4; the bytes around it must stay
    // 0.
    EXPECT_EQ(Bytes(out, out + 7), Bytes({0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0}));
    // 1.0f has the bits 0x3F800000. Offset 3 is the last where four bytes fit in the array of 7,
    // and it overwrites part of the integer.
    writeFloatAt(1.0f, out, 3);
    EXPECT_EQ(Bytes(out + 3, out + 7), Bytes({0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(readFloatAt(out, 3), 1.0f);
    EXPECT_TRUE(bytesEqual(bytes + 1, bytes + 2, 1));
    // The first bytes are both 0x00, but the second pair is 0x00 against 0x20. A length of 0
    // compares as equal whatever the pointers hold.
    EXPECT_FALSE(bytesEqual(bytes + 1, bytes + 2, 2));
    EXPECT_TRUE(bytesEqual(bytes, bytes + 1, 0));
}

TEST(Arithmetic, ClampAndMulDiv) {
    EXPECT_EQ(clampInt(5, 10, 0), 10);
    // The lower limit is tested before the upper one, which decides the result when they are
    // reversed.
    EXPECT_EQ(clampInt(20, 10, 0), 0);
    EXPECT_EQ(clampInt(5, 0, 10), 5);
    // The product 0x100000000 exceeds 32 bits and must be formed in a wider type. A divisor of 0
    // returns -1 instead of dividing.
    EXPECT_EQ(mulDiv(0x40000000, 4, 8), 0x20000000);
    EXPECT_EQ(mulDiv(-7, 3, 2), -10);
    EXPECT_EQ(mulDiv(7, 3, 0), -1);
}

TEST(Guids, TextFormRoundTripsAndIsChecked) {
    const Guid guid{0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
    const String text = guidToString(guid);
    // The first three groups print as numbers, highest digit first. The last two are the eight
    // bytes of data4 in array order, split after the second.
    EXPECT_EQ(text, u"{0123ABCD-4567-89EF-FEDC-BA9876543210}");
    Guid back{};
    ASSERT_TRUE(stringToGuid(text, back));
    EXPECT_TRUE(guidsEqual(back, guid));
    ASSERT_TRUE(stringToGuid(u"{0123abcd-4567-89ef-fedc-ba9876543210}", back));
    EXPECT_EQ(back, guid);

    const String bad[] = {
        u"0123ABCD-4567-89EF-FEDC-BA9876543210",   // no braces, 36 characters
        u"{0123ABCD-4567-89EF-FEDC-BA987654321G}", // G is no digit
        u"{0123ABCD+4567-89EF-FEDC-BA9876543210}", // wrong separator
        u"{0123ABCD-4567-89EF-FEDCB-A9876543210}", // dash moved
        u"{0123ABCD-4567-89EF-FEDC-BA9876543210",  // no closing brace
    };
    for (const String& b : bad) EXPECT_FALSE(stringToGuid(b, back)) << std::string(b.begin(), b.end());
    // After the rejected texts back still holds the value from the last good parse.
    EXPECT_EQ(back, guid);
}

TEST(Guids, CreatedOnesAreRandomVersion4) {
    std::set<String> seen;
    for (int i = 0; i < 20; ++i) {
        Guid g;
        createGuid(g);
        // The top four bits of data3 hold the version, and the top two bits of data4[0] must be
        // 10, the variant.
        EXPECT_EQ(g.data3 >> 12, 4);
        EXPECT_EQ(g.data4[0] & 0xC0, 0x80);
        seen.insert(guidToString(g));
    }
    // The set drops duplicates, so 20 entries mean 20 different texts.
    EXPECT_EQ(seen.size(), 20u);
}

TEST(Guids, HexDigitsInThreeWidths) {
    uint32_t v32 = 0;
    uint16_t v16 = 0;
    uint8_t v8 = 0;
    EXPECT_TRUE(parseHexDigits(u"x1aF", 2, 3, v32));
    EXPECT_EQ(v32, 0x1AFu);
    EXPECT_TRUE(parseHexDigits(u"BEEF", 1, 4, v16));
    EXPECT_EQ(v16, 0xBEEF);
    EXPECT_TRUE(parseHexDigits(u"7f", 1, 2, v8));
    EXPECT_EQ(v8, 0x7F);
    // A character that is no digit fails the parse, as does a range running past the end of the
    // text.
    EXPECT_FALSE(parseHexDigits(u"12 4", 1, 4, v32));
    EXPECT_FALSE(parseHexDigits(u"12", 2, 2, v32));
}

TEST(CharSets, SkipAndFind) {
    const CharSet spaces = makeCharSet(" \t");
    const String text = u"  ab\t c ";
    EXPECT_EQ(skipCharsInSet(text, spaces, 1), 3);
    EXPECT_EQ(skipCharsInSet(text, spaces, -5), 3);
    // Position 8 is the last space, so the skip ends at 9, one past the text.
    EXPECT_EQ(skipCharsInSet(text, spaces, 8), 9);
    EXPECT_EQ(findCharInSet(text, spaces, 3), 5);
    EXPECT_EQ(findCharInSet(u"abc", spaces, 1), 4);
    // Bounded, both directions.
    EXPECT_EQ(skipCharsInSet(text, spaces, 5, 6, false), 7);
    EXPECT_EQ(skipCharsInSet(text, spaces, 5, 6, true), 4);
    EXPECT_EQ(skipCharsInSet(text, spaces, 1, 100, true), 7);
    EXPECT_EQ(findCharInSet(text, spaces, 3, 4, false), 5);
    // Neither a nor b is in the set, so the backward search ends at 2, just before its lower bound
    // 3.
    EXPECT_EQ(findCharInSet(text, spaces, 3, 4, true), 2);
    EXPECT_EQ(findCharInSet(text, spaces, 1, 100, true), 8);
    // Beyond 255 nothing is in a set; 128..255 test as '?'.
    CharSet question = makeCharSet("?");
    question.set(0xE9);
    EXPECT_EQ(findCharInSet(u"a\u0100\u00E9", question, 1), 3);
    // 0xFC was not added to the set; it is skipped because it tests as '?'. U+0100 then stops the
    // scan at 3.
    EXPECT_EQ(skipCharsInSet(u"\u00E9\u00FC\u0100", question, 1), 3);
}

TEST(Texts, TrimmingAndNumberedArguments) {
    EXPECT_EQ(trimPadChar(u"  a b  "), u"a b");
    EXPECT_EQ(trimPadChar(u"   "), u"");
    EXPECT_EQ(trimPadChar(u"\ta\t"), u"\ta\t");
    EXPECT_EQ(trimRightControl(u" a\r\n\t \x01"), u" a");
    EXPECT_EQ(trimRightControl(u"\n"), u"");

    // The second argument looks like a placeholder itself, which shows that inserted text is not
    // scanned again.
    const String args[] = {u"one", u"%2"};
    EXPECT_EQ(formatNumberedArgs(u"%1-%2-%9.", args), u"one-%2-.");
    EXPECT_EQ(formatNumberedArgs(u"100% sure %", args), u"100 sure ");
    // %01 is read as 1, while %0 and a number too large for an index match no argument and leave
    // nothing.
    EXPECT_EQ(formatNumberedArgs(u"%01%0%99999999999999999999x", args), u"onex");
}

TEST(Texts, ParsingIntegers) {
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
        // -99 is not among the valid values, so getting it back means the text was rejected.
        EXPECT_EQ(parseIntDefault(c.text, -99), c.valid ? c.value : -99) << std::string(c.text.begin(), c.text.end());
        if (c.valid) {
            EXPECT_EQ(parseInt(c.text), c.value);
        }
    }
    try {
        parseInt(u"x1");
        // FAIL leaves the test when nothing was thrown; otherwise the handler checks that the
        // message quotes the text.
        FAIL() << "parsed x1";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), "'x1' is not a valid integer");
    }
}

} // namespace
} // namespace zt
