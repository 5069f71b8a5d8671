/*
 * Checks case mapping, case folding and text comparison on UTF-16 strings. Upper and lower case go
 * through a replaceable system backend once a non-ASCII unit appears, which RecordingCaseMapping
 * makes visible by standing in for that backend. Folding works on code points and is what the
 * comparisons ignoring case are checked against, including surrogate pairs. Ranges are given as a
 * start counted from 1 and a count of units.
 */
#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "foundation/text/utf16.h"
#include "host/kernel/code_pages.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Records what reaches the system case calls and maps through ICU as the real backend does.
struct RecordingCaseMapping {
    // Static because the backend consists of plain function pointers, which carry no object to
    // record into.
    static inline std::vector<String> calls;
    static uint32_t upper(char16_t* text, uint32_t length) {
        // The copy is made before the call because text is writable and may hold the mapped result
        // afterwards.
        calls.emplace_back(text, length);
        return host::icuCaseMappingBackend().upper(text, length);
    }
    static uint32_t lower(char16_t* text, uint32_t length) {
        calls.emplace_back(text, length);
        return host::icuCaseMappingBackend().lower(text, length);
    }
    // Setting the backend returns the one in use, which is kept for the destructor. The list is
    // cleared because it outlives a single recorder.
    RecordingCaseMapping()
        : previous(host::setCaseMappingBackend({upper, lower})) {
        calls.clear();
    }
    // Restoring the earlier backend keeps later tests from recording through this one.
    ~RecordingCaseMapping() { host::setCaseMappingBackend(previous); }
    host::CaseMappingBackend previous;
};

TEST(TextCase, MapsNonAsciiLettersThroughTheSystem) {
    // The lone surrogate 0xD800 passes through while its neighbours are mapped. Its literals are
    // split because a following b would be read as another hex digit.
    struct Case {
        String text, upper, lower;
    } cases[] = {
        {u"abc-XYZ", u"ABC-XYZ", u"abc-xyz"},
        {u"caf\u00E9", u"CAF\u00C9", u"caf\u00E9"},
        {u"\u00FF\u0178", u"\u0178\u0178", u"\u00FF\u00FF"},
        {u"\u03C3\u03A3", u"\u03A3\u03A3", u"\u03C3\u03C3"},
        {u"\u0436\u0416", u"\u0416\u0416", u"\u0436\u0436"},
        {u"\U00010428\U00010400", u"\U00010400\U00010400", u"\U00010428\U00010428"},
        // Mappings that would change the length leave the character alone.
        {u"stra\u00DFe", u"STRA\u00DFE", u"stra\u00DFe"},
        {u"a\xD800"
         u"b",
         u"A\xD800"
         u"B",
         u"a\xD800"
         u"b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(upperCase(c.text), c.upper);
        EXPECT_EQ(lowerCase(c.text), c.lower);
    }
    EXPECT_EQ(upperCase(u"h\u00E9llo", 2), u"H\u00C9");
    // The count 9 is cut to the four units left from position 2; a start past the end gives an
    // empty text.
    EXPECT_EQ(upperCaseRange(u"h\u00E9llo", 2, 9), u"\u00C9LLO");
    EXPECT_EQ(lowerCaseRange(u"ABC", 4, 1), u"");
    EXPECT_ASSERTION(mapCase(u"a", 1, 1, 2), "direction");
}

TEST(TextCase, OnlyTheTextFromTheFirstNonAsciiUnitReachesTheSystem) {
    RecordingCaseMapping recording;
    EXPECT_EQ(upperCase(u"plain ascii"), u"PLAIN ASCII");
    EXPECT_TRUE(recording.calls.empty());
    EXPECT_EQ(upperCase(u"ab\u00E9c"), u"AB\u00C9C");
    ASSERT_EQ(recording.calls.size(), 1u);
    EXPECT_EQ(recording.calls[0], u"\u00E9c");
}

TEST(TextCase, FoldsCodePointsByUnicodeSimpleCaseFolding) {
    // Folding is not the same as lowering: final sigma 0x03C2 becomes 0x03C3, although it is
    // already a small letter. Values past 0x10FFFF come back unchanged.
    struct Case {
        uint32_t codePoint, folded;
    } cases[] = {
        {'A', 'a'},         {'a', 'a'},         {'0', '0'},           {0xC9, 0xE9},
        {0xDF, 0xDF}, // full folding only
        {0x1E9E, 0xDF},     {0x212A, 'k'},      {0x03A3, 0x03C3},     {0x03C2, 0x03C3},
        {0x10400, 0x10428}, {0x1E900, 0x1E922}, {0x10FFFF, 0x10FFFF}, {0x110000, 0x110000},
    };
    for (const auto& c : cases) EXPECT_EQ(foldCodePoint(c.codePoint), c.folded) << std::hex << c.codePoint;
    EXPECT_EQ(caseFold(u"Hello \u00C9\U00010400!", 1, 100), u"hello \u00E9\U00010428!");
    EXPECT_EQ(caseFold(u"ABCD", 2, 2), u"bc");
}

// The fold buffer holds 1024 units; a pair that would straddle its end goes whole into the next one.
TEST(TextCase, FoldingKeepsPairsWholeAcrossBufferPasses) {
    // The 1023 letters leave one free unit, too few for the two units of the first pair.
    String text(1023, u'A');
    text += u"\U00010400\U00010400B";
    String expected(1023, u'a');
    expected += u"\U00010428\U00010428b";
    EXPECT_EQ(caseFold(text, 1, static_cast<int32_t>(text.size())), expected);
}

TEST(TextCase, ComparesIgnoringCase) {
    struct Case {
        String a, b;
        int sign;
    } cases[] = {
        {u"Hello", u"hELLO", 0},
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9", 0},
        {u"\U00010400x", u"\U00010428X", 0},
        {u"ab", u"abc", -1},
        {u"abd", u"ABC", 1},
        {u"", u"", 0},
        {u"", u"a", -1},
        // The pair differs only in its low half: the whole code points are compared.
        {u"\U00010400", u"\U00010401", -1},
        // Pairs compare as code points, above every BMP unit.
        {u"\U0001F600", u"\uFFFFx", 1},
    };
    // Only the sign is compared, since the size of a nonzero result varies; the swapped call must
    // give the opposite sign.
    auto sign = [](int32_t v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(compareText(c.a, c.b, true)), c.sign) << std::string(c.a.begin(), c.a.end());
        EXPECT_EQ(sign(compareText(c.b, c.a, true)), -c.sign);
        EXPECT_EQ(sameTextIgnoringCase(c.a, c.b), c.sign == 0);
    }
    EXPECT_EQ(compareTextRanges(u"ab", u"ABC", 1, 1, 2, 3), -1);
    // The start 0 is treated as 1, and the count 50 is cut to the two units left.
    EXPECT_EQ(compareTextRanges(u"xxAB", u"ab", 3, 0, 50, 2), 0);
    // Equal folding is not enough for different lengths.
    EXPECT_FALSE(sameTextIgnoringCase(u"ab", u"AB "));
    EXPECT_EQ(compareTextIgnoringCase(u"xAby", u"zaBw", 2, 2), 0);
    // Here the two texts have starts of their own, 1 and 3, and share the count 2.
    EXPECT_EQ(compareTextIgnoringCase(u"Ab", u"xxaB", 1, 3, 2), 0);
}

TEST(TextCase, OrdinalComparisonIsByUnits) {
    EXPECT_EQ(compareText(u"abc", u"abd", false), -1);
    // The result is the difference of the units, 0x61 - 0x41 = 32, so callers should test its sign
    // and not compare it with 1.
    EXPECT_EQ(compareText(u"a", u"A", false), 32);
    EXPECT_EQ(compareText(u"abc", u"ab", false), 1);
    EXPECT_EQ(compareText(u"same", u"same", false), 0);
}

} // namespace
} // namespace zt
