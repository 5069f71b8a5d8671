#include "foundation/text/utf16.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "host/kernel/code_pages.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

Bytes bytesOf(const AnsiString& s) {
    return Bytes(s.begin(), s.end());
}

TEST(Utf16, CodePointToUtf16SplitsSupplementaryCharacters) {
    Char first = 0, second = 0;
    EXPECT_FALSE(codePointToUtf16(0xFFFF, first, second));
    EXPECT_EQ(first, 0xFFFF);
    EXPECT_TRUE(codePointToUtf16(0x1F600, first, second));
    EXPECT_EQ(first, 0xD83D);
    EXPECT_EQ(second, 0xDE00);
    EXPECT_TRUE(codePointToUtf16(0x10FFFF, first, second));
    EXPECT_EQ(first, 0xDBFF);
    EXPECT_EQ(second, 0xDFFF);
    EXPECT_ASSERTION(codePointToUtf16(0x110000, first, second), "U+10FFFF");
}

// Each UTF-16 unit is encoded on its own, so a pair gives two 3-byte sequences and an unpaired
// surrogate stays encodable.
TEST(Utf16, EncodesEveryUnitOnItsOwn) {
    struct Case {
        String text;
        AnsiString utf8;
    } cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
        {u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},
        {u"a\xD800z", "a\xED\xA0\x80z"},
        {u"\xDC00", "\xED\xB0\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16ToUtf8(c.text), c.utf8);
        EXPECT_EQ(utf8LengthOfUtf16(c.text, 1, static_cast<int32_t>(c.text.size())),
                  static_cast<int32_t>(c.utf8.size()));
        EXPECT_EQ(utf16ToUtf8Bytes(c.text, 1, static_cast<int32_t>(c.text.size())), bytesOf(c.utf8));
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.text) << c.utf8;
    }
}

TEST(Utf16, RangeFormsClampToTheText) {
    String text = u"h\u00E9llo";
    EXPECT_EQ(utf16ToUtf8(text, 2, 2), "\xC3\xA9l");
    EXPECT_EQ(utf16ToUtf8(text, 0, 2), "h\xC3\xA9");
    EXPECT_EQ(utf16ToUtf8(text, 4, 100), "lo");
    EXPECT_EQ(utf16ToUtf8(text, 9, 1), "");
    EXPECT_EQ(utf16ToUtf8(text, 1, -3), "");
    EXPECT_EQ(utf8ToUtf16("h\xC3\xA9llo", 2, 2), u"\u00E9");
    // A range that cuts a sequence is not valid UTF-8.
    EXPECT_EQ(utf8ToUtf16("h\xC3\xA9llo", 2, 1), u"");
    EXPECT_EQ(utf8BytesToUtf16(bytesOf("xx\xC3\xA9"), 2, 50), u"\u00E9");
}

TEST(Utf16, TextLengthCountsToTheFirstZero) {
    EXPECT_EQ(textLength(nullptr), 0);
    EXPECT_EQ(textLength(u""), 0);
    EXPECT_EQ(textLength(u"ab\U0001F600\0cd"), 4);
}

TEST(Utf16, EncodeIntoStopsBeforeASequenceThatDoesNotFit) {
    String text = u"a\u00E9\u4E2Db";
    uint8_t buffer[8] = {};
    struct Case {
        int32_t start, count, bufferLength, limit, offset;
        int32_t used, offsetAfter;
    } cases[] = {
        {1, 4, 8, 8, 0, 4, 7},   // everything fits
        {1, 4, 8, 3, 0, 2, 3},   // the limit leaves no room for the 3-byte unit
        {1, 4, 2, 8, 0, 1, 1},   // the buffer leaves no room for the 2-byte unit
        {2, 1, 8, 8, 5, 1, 7},   // the offset is where writing starts
        {0, 4, 8, 8, 0, 0, 0},   // a start below 1
        {1, 4, 8, 8, -1, 0, -1}, // a negative offset
        {4, 9, 8, 8, 0, 1, 1},   // the count is clamped to the text
    };
    for (const auto& c : cases) {
        int32_t offset = c.offset;
        EXPECT_EQ(encodeUtf8Into(text, c.start, c.count, buffer, c.bufferLength, offset, c.limit), c.used)
            << c.start << " " << c.limit;
        EXPECT_EQ(offset, c.offsetAfter);
    }
    int32_t offset = 0;
    encodeUtf8Into(text, 1, 4, buffer, 8, offset, 8);
    EXPECT_EQ(Bytes(buffer, buffer + 7), bytesOf("a\xC3\xA9\xE4\xB8\xAD"
                                                 "b"));
}

TEST(Utf16, ClassifiesUtf8) {
    struct Case {
        AnsiString bytes;
        Utf8Class result;
        int32_t units;
        int32_t stop;
    } cases[] = {
        {"", utf8Empty, 0, 0},
        {"abc", utf8Ascii, 3, 3},
        {"\xC3\xA9", utf8Multibyte, 1, 2},
        {"\xF0\x9F\x98\x80", utf8Multibyte, 2, 4},
        {"\xED\xA0\xBD\xED\xB8\x80", utf8Multibyte, 2, 6},
        {"\xC3", utf8Truncated, 0, 0},
        {"ab\xE4\xB8", utf8Truncated, 2, 2},
        {"\x80", utf8Invalid, 0, 0},
        {"a\xF8", utf8Invalid, 1, 1},
        {"\xC3\x41", utf8Invalid, 0, 0},
        {"\xE4\x41", utf8Invalid, 0, 0},           // a bad continuation byte wins over the cut
        {"\xF4\x90\x80\x80", utf8Invalid, 0, 0},   // beyond U+10FFFF
        {"\xF0\x8D\xB0\x80", utf8Multibyte, 1, 4}, // an overlong 4-byte form of U+DC00
    };
    for (const auto& c : cases) {
        int32_t position = 0, units = -1;
        auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        int32_t length = static_cast<int32_t>(c.bytes.size());
        EXPECT_EQ(classifyUtf8(data, length, position, units, length), c.result) << c.bytes;
        EXPECT_EQ(units, c.units) << c.bytes;
        EXPECT_EQ(position, c.stop) << c.bytes;
    }
}

// Both UTF-8 forms of a supplementary character decode to the same pair; everything invalid
// or cut gives an empty text and never a read past the input.
TEST(Utf16, DecodesUtf8AndRefusesInvalidInput) {
    struct Case {
        AnsiString bytes;
        bool valid;
        String text;
    } cases[] = {
        {"\xF0\x9F\x98\x80", true, u"\U0001F600"},
        {"\xED\xA0\xBD\xED\xB8\x80", true, u"\U0001F600"},
        {"\xC0\xAF", true, u"/"}, // overlong forms are not rejected
        {"\xF0\x80\x81\x81", true, u"A"},
        {"x\xE4\xB8\xADy", true, u"x\u4E2Dy"},
        {"\xFF", false, u""},
        {"abc\xC3", false, u""},
        {"\xBF"
         "abc",
         false, u""},
        {"\xF7\xBF\xBF\xBF", false, u""},
    };
    for (const auto& c : cases) {
        String text = u"stale";
        auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(
            tryUtf8ToUtf16(data, static_cast<int32_t>(c.bytes.size()), 0, static_cast<int32_t>(c.bytes.size()), text),
            c.valid)
            << c.bytes;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(utf8ToUtf16(c.bytes), c.text);
    }
}

TEST(Utf16, DecodeIntoChecksItsContract) {
    const uint8_t stray[] = {0x80};
    String one(1, 0);
    EXPECT_ASSERTION(decodeUtf8Into(stray, 0, 1, one), "lead byte");
    const uint8_t cut[] = {0xE4, 0xB8};
    EXPECT_ASSERTION(decodeUtf8Into(cut, 0, 2, one), "cut");
    const uint8_t two[] = {0xF0, 0x9F, 0x98, 0x80};
    EXPECT_ASSERTION(decodeUtf8Into(two, 0, 4, one), "more units");
}

TEST(Utf16, ConvertsThroughCodePages) {
    EXPECT_EQ(multiByteToUtf16("caf\xE9", 1, 4, 1252), u"caf\u00E9");
    EXPECT_EQ(multiByteToUtf16("caf\xC3\xA9", 1, 5, host::CP_UTF8), u"caf\u00E9");
    EXPECT_EQ(multiByteToUtf16("caf\xE9", 2, 2, 1252), u"af");
    EXPECT_EQ(multiByteToUtf16("abc", 4, 2, 1252), u"");
    EXPECT_EQ(utf16ToMultiByte(u"caf\u00E9", 1, 4, 1252), bytesOf("caf\xE9"));
    EXPECT_EQ(utf16ToMultiByte(u"\u20AC", 1, 1, 1252), bytesOf("\x80"));
    // Characters the code page cannot hold become '?'.
    EXPECT_EQ(utf16ToMultiByte(u"a\u4E2D", 1, 2, 1252), bytesOf("a?"));
    // An unknown code page fails, and a failed conversion is empty.
    EXPECT_EQ(multiByteToUtf16("abc", 1, 3, 12345), u"");
    EXPECT_EQ(utf16ToMultiByte(u"abc", 1, 3, 12345), Bytes());
    EXPECT_EQ(toAnsiString(u"plain"), "plain");
    EXPECT_EQ(fromAnsiString("plain"), u"plain");
}

// Long inputs skip the stack buffers; a UTF-8 result larger than the estimate is sized by asking.
TEST(Utf16, LongCodePageConversionsAreWhole) {
    String wide(3000, u'\u4E2D');
    Bytes utf8 = utf16ToMultiByte(wide, 1, 3000, host::CP_UTF8);
    ASSERT_EQ(utf8.size(), 9000u);
    AnsiString narrow(utf8.begin(), utf8.end());
    EXPECT_EQ(multiByteToUtf16(narrow, 1, 9000, host::CP_UTF8), wide);
    String latin(5000, u'\u00E9');
    Bytes single = utf16ToMultiByte(latin, 1, 5000, 1252);
    EXPECT_EQ(single, Bytes(5000, 0xE9));
    EXPECT_EQ(multiByteToUtf16(AnsiString(single.begin(), single.end()), 1, 5000, 1252), latin);
}

} // namespace
} // namespace zt
