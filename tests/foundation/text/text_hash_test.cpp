/*
 * Checks the text hashes, the UTF-8 decoder under them and comparisons of UTF-8 with UTF-8 or
 * UTF-16. The decoder takes a position by reference, returns one code point or -1 and moves on, so
 * hashing and comparing see code points instead of raw bytes. That is what lets the four-byte
 * form, the surrogate-pair form and UTF-16 of one name agree. Byte ranges are given by their first
 * and last index, UTF-16 ranges by a start from 1 and a count.
 */
#include "foundation/text/text_hash.h"

#include <gtest/gtest.h>

#include "foundation/text/utf16.h"

namespace zt {
namespace {

// The pointer borrows from s. A temporary made from a literal lives until the end of the full
// expression, which covers the calls below.
const uint8_t* bytesOf(const AnsiString& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}
// An empty text gives -1, a last index before the first, so there is nothing to read.
int32_t highOf(const AnsiString& s) {
    return static_cast<int32_t>(s.size()) - 1;
}
uint32_t utf8Hash(const AnsiString& s) {
    return hashUtf8(bytesOf(s), 0, highOf(s));
}
uint32_t utf8HashIgnoringCase(const AnsiString& s) {
    return hashUtf8IgnoreCase(bytesOf(s), 0, highOf(s));
}

TEST(TextHash, ElfHashes) {
    EXPECT_EQ(hashBytes(""), 0u);
    EXPECT_EQ(hashChars(u""), 0u);
    EXPECT_EQ(hashBytes("A"), 0x41u);
    EXPECT_EQ(hashChars(u"\u00FF"), 0xFFu);
    // Only the low byte of a unit counts.
    EXPECT_EQ(hashChars(u"\u0141bc"), hashBytes("Abc"));
    // A step shifts by 4 bits and adds the byte: 0x61, 0x672, 0x6783. Longer texts are kept below
    // 28 bits, as the loop checks.
    EXPECT_EQ(hashBytes("abc"), (((0x61u << 4) + 0x62u) << 4) + 0x63u);
    for (const char* text : {"a long name that overflows the hash", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"})
        EXPECT_LT(hashBytes(text), 0x10000000u);
}

TEST(TextHash, MixingIsAddThenSubtractTheRotation) {
    // With h = 125 the rotation is 125 * 8192 = 1024000. The subtraction then goes below zero and
    // wraps, which unsigned arithmetic defines.
    uint32_t h = 5 + 'x';
    EXPECT_EQ(hashMixByte(5, 'x'), h - ((h << 13) | (h >> 19)));
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(hashMixBytes(7, bytes, 0, 2), hashMixByte(hashMixByte(hashMixByte(7, 1), 2), 3));
    EXPECT_EQ(hashCodePoint(9, 0x110000), 9u);
    EXPECT_EQ(hashCodePoint(0, 'a'), hashMixByte(0, 'a'));
}

// A name hashes alike in every form the program holds it in.
TEST(TextHash, BothUtf8FormsAndUtf16HashAlike) {
    uint32_t fourBytes = utf8Hash("\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8Hash("\xED\xA0\xBD\xED\xB8\x80"), fourBytes);
    // The emoji has no case, so the hash ignoring case can be compared with the exact one.
    EXPECT_EQ(hashStringIgnoreCase(u"\U0001F600", 1, 2), fourBytes);
    EXPECT_EQ(hashCodePoint(0, 0x1F600), fourBytes);
    EXPECT_EQ(utf8HashIgnoringCase("ABC"), utf8HashIgnoringCase("abc"));
    EXPECT_NE(utf8Hash("ABC"), utf8Hash("abc"));
    for (const String& text :
         {String(u"Stra\u00DFe"), String(u"\u00C9T\u00C9 \U00010400"), String(u"a\xD800z"), String(u"K\u212A")}) {
        AnsiString utf8 = utf16ToUtf8(text);
        EXPECT_EQ(hashStringIgnoreCase(text, 1, static_cast<int32_t>(text.size())), utf8HashIgnoringCase(utf8));
        // Both sides fold to the same code points, including the Kelvin sign, which folds to k.
        EXPECT_EQ(hashStringIgnoreCase(upperCase(text), 1, 100), hashStringIgnoreCase(lowerCase(text), 1, 100));
    }
    // Bad sequences add nothing.
    EXPECT_EQ(utf8Hash("a\x80\x80"
                       "b"),
              utf8Hash("ab"));
}

TEST(TextHash, DecodeStepReadsOneCodePoint) {
    // A run of stray continuation bytes gives a single -1, not one per byte.
    struct Case {
        AnsiString bytes;
        std::vector<int32_t> codePoints;
    } cases[] = {
        {"A\xC3\xA9", {'A', 0xE9}},
        {"\xC3", {-1}},
        {"\x80\x41", {-1, 'A'}},
        {"\x80\x80\x80", {-1}},
        {"\xED\xA0\xBD\xED\xB8\x80", {0x1F600}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xED\xA0\xBDx", {0xD83D, 'x'}},               // a high surrogate alone
        {"\xED\xA0\xBD\xED\xA0\xBD", {0xD83D, 0xD83D}}, // two highs stay apart
        {"\xFE\x80z", {-1, 'z'}},
        {"\xF8\x88\x80\x80\x80", {0x200000}}, // 5-byte forms are read
        {"\xE4\x41\x42", {-1, 'A', 'B'}},     // the position stays at the bad byte
        {"\xE4\x41", {-1}},                   // a cut sequence ends the text first
        {"\xE4\xB8", {-1}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> got;
        int32_t position = 0;
        while (position <= highOf(c.bytes)) got.push_back(utf8DecodeStep(bytesOf(c.bytes), highOf(c.bytes), position));
        EXPECT_EQ(got, c.codePoints) << c.bytes;
    }
    int32_t position = 3;
    EXPECT_EQ(utf8DecodeStep(bytesOf("abc"), 2, position), -1);
    // A range before the start of the bytes begins at the first byte.
    position = -4;
    // The start -4 is raised to 0, whereas a start past the last index gives -1.
    EXPECT_EQ(utf8DecodeStep(bytesOf("abc"), 2, position), 'a');
    EXPECT_EQ(hashUtf8(bytesOf("abc"), -4, 2), utf8Hash("abc"));
}

TEST(TextHash, Utf8Comparisons) {
    auto sign = [](int32_t v) { return (v > 0) - (v < 0); };
    struct Case {
        // exact and folded are the expected signs with and without regard to case. The invalid
        // byte sorts below 'a' because it decodes to -1.
        AnsiString a, b;
        int exact, folded;
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"ABC", "abc", -1, 0},
        {"ab", "abc", -1, -1},
        {"abd", "abc", 1, 1},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", -1, 0},
        {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80", 0, 0},
        {"\x80", "a", -1, -1},
    };
    for (const auto& c : cases) {
        // Both positions are passed by reference, so they are set to 0 again for every case.
        int32_t pa = 0, pb = 0;
        EXPECT_EQ(sign(compareUtf8IgnoringCase(bytesOf(c.a), highOf(c.a), bytesOf(c.b), highOf(c.b), pa, pb)), c.folded)
            << c.a;
        String b = utf8ToUtf16(c.b);
        EXPECT_EQ(sign(compareUtf8WithUtf16(bytesOf(c.a), highOf(c.a), 0, highOf(c.a), b, 1, 100)), c.exact) << c.a;
        EXPECT_EQ(sign(compareUtf8WithUtf16IgnoringCase(bytesOf(c.a), highOf(c.a), 0, highOf(c.a), b, 1, 100)),
                  c.folded)
            << c.a;
    }
    // Ranges on both sides.
    AnsiString text = "xxNAMEyy";
    // Bytes 2 to 5 are NAME, and four units from position 2 are name, so the surrounding
    // characters must not take part.
    EXPECT_EQ(compareUtf8WithUtf16IgnoringCase(bytesOf(text), highOf(text), 2, 5, u"-name-", 2, 4), 0);
    EXPECT_EQ(sign(compareUtf8WithUtf16(bytesOf(text), highOf(text), 2, 5, u"NAMES", 1, 5)), -1);
}

} // namespace
} // namespace zt
