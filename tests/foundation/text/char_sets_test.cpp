/*
 * Checks the search, skip and trim helpers for UTF-16 text. Positions start at 1; a forward scan
 * that finds nothing stops one past its range, a backward scan one before it.
 */
#include "foundation/text/char_sets.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(CharSets, SkipAndFind) {
    const CharSet spaces = makeCharSet(" \t");
    const String text = u"  ab\t c ";
    EXPECT_EQ(skipCharsInSet(text, spaces, 1), 3);
    EXPECT_EQ(skipCharsInSet(text, spaces, -5), 3);
    EXPECT_EQ(skipCharsInSet(text, spaces, 8), 9);
    EXPECT_EQ(findCharInSet(text, spaces, 3), 5);
    EXPECT_EQ(findCharInSet(u"abc", spaces, 1), 4);
    // Bounded, both directions.
    EXPECT_EQ(skipCharsInSet(text, spaces, 5, 6, false), 7);
    EXPECT_EQ(skipCharsInSet(text, spaces, 5, 6, true), 4);
    // The bound 100 is cut to the length 8; the space there is skipped and 'c' at 7 stops the
    // scan.
    EXPECT_EQ(skipCharsInSet(text, spaces, 1, 100, true), 7);
    EXPECT_EQ(findCharInSet(text, spaces, 3, 4, false), 5);
    EXPECT_EQ(findCharInSet(text, spaces, 3, 4, true), 2);
    EXPECT_EQ(findCharInSet(text, spaces, 1, 100, true), 8);
    // Beyond 255 nothing is in a set; 128..255 test as '?'.
    CharSet question = makeCharSet("?");
    question.set(0xE9);
    EXPECT_EQ(findCharInSet(u"a\u0100\u00E9", question, 1), 3);
    EXPECT_EQ(skipCharsInSet(u"\u00E9\u00FC\u0100", question, 1), 3);
}

TEST(CharSets, TrimmingPadAndControlCharacters) {
    EXPECT_EQ(trimPadChar(u"  a b  "), u"a b");
    EXPECT_EQ(trimPadChar(u"   "), u"");
    EXPECT_EQ(trimPadChar(u"\ta\t"), u"\ta\t");
    // Trailing spaces go together with the control characters, but the leading one stays.
    EXPECT_EQ(trimRightControl(u" a\r\n\t \x01"), u" a");
    EXPECT_EQ(trimRightControl(u"\n"), u"");
}

} // namespace
} // namespace zt
