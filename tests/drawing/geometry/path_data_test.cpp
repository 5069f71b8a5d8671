#include "drawing/geometry/path_data.h"

#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing_constants.h"
#include "foundation/text/utf16.h"
#include "tests/drawing/geometry/path_elements.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::Element;
using test::elementsOf;

struct Case {
    const char16_t* text;
    int32_t chainRelative;
    std::vector<Element> elements;
    int32_t result;
};

TEST(ParsePathData, CasesAsTable) {
    const Case cases[] = {
        {u"", 0, {}, 0},
        {u" \t\r\n", 0, {}, 0},
        {u"M 10,20 30,40", 0, {{10, 20, 0}, {30, 40, 1}}, 0},
        {u"M10,20L30,40", 0, {{10, 20, 0}, {30, 40, 1}}, 0},
        {u"M 1 1 2 2", 0, {{1, 1, 0}, {2, 2, 1}}, 0},
        // After a relative move the implicit lines are relative too.
        {u"m 10 20 5 5", 0, {{10, 20, 0}, {15, 25, 1}}, 0},
        {u"m 1 1 2 2 3 3", 1, {{1, 1, 0}, {3, 3, 1}, {6, 6, 1}}, 0},
        // A move comes first, and again after every close.
        {u"L 1 2", 0, {}, 2},
        {u"M 1 2 Z L 3 4", 0, {{1, 2, 0}}, 10},
        {u"M 0 0 Z 1 2", 0, {{0, 0, 0}}, 9},
        {u"M 0 0 Z Z", 0, {{0, 0, 0}}, 10},
        {u"M 0 0 L 1 1 z M 5 5 l 1 1", 0, {{0, 0, 0}, {1, 1, 1}, {5, 5, 0}, {6, 6, 1}}, 0},
        // H and V read one coordinate; their repetitions read both.
        {u"M 0 0 H 10 20 30", 0, {{0, 0, 0}, {10, 0, 1}, {20, 30, 1}}, 0},
        {u"M 5 5 h 3 v 2", 0, {{5, 5, 0}, {8, 5, 1}, {8, 7, 1}}, 0},
        {u"M 0 0 V 4 1 2", 0, {{0, 0, 0}, {0, 4, 1}, {1, 2, 1}}, 0},
        // Curves carry the number of points left.
        {u"M 0 0 C 1 2 3 4 5 6", 0, {{0, 0, 0}, {1, 2, 3}, {3, 4, 2}, {5, 6, 1}}, 0},
        {u"M 1 1 c 1 1 2 2 3 3", 0, {{1, 1, 0}, {2, 2, 3}, {3, 3, 2}, {4, 4, 1}}, 0},
        {u"M 1 1 c 1 1 2 2 3 3", 1, {{1, 1, 0}, {2, 2, 3}, {4, 4, 2}, {7, 7, 1}}, 0},
        {u"M 1 1 c 1 1 2 2 3 3", -1, {{1, 1, 0}, {2, 2, 3}, {3, 3, 2}, {4, 4, 1}}, 0},
        {u"M 1 1 q 1 1 2 2", 1, {{1, 1, 0}, {2, 2, 2}, {4, 4, 1}}, 0},
        // Smooth curves reflect the previous control point about the current point.
        {u"M 0 0 C 1 1 2 1 3 0 S 5 -1 6 0",
         0,
         {{0, 0, 0}, {1, 1, 3}, {2, 1, 2}, {3, 0, 1}, {4, -1, 3}, {5, -1, 2}, {6, 0, 1}},
         0},
        {u"M 0 0 C 1 1 2 1 3 0 s 2 -1 3 0",
         0,
         {{0, 0, 0}, {1, 1, 3}, {2, 1, 2}, {3, 0, 1}, {4, -1, 3}, {5, -1, 2}, {6, 0, 1}},
         0},
        {u"M 0 0 Q 1 1 2 0 T 4 0", 0, {{0, 0, 0}, {1, 1, 2}, {2, 0, 1}, {3, -1, 2}, {4, 0, 1}}, 0},
        {u"M 0 0 L 2 2 S 3 3 4 4", 0, {{0, 0, 0}, {2, 2, 1}, {4, 4, 3}, {3, 3, 2}, {4, 4, 1}}, 0},
        // A repetition of S is a plain cubic.
        {u"M 0 0 C 1 1 2 2 3 3 S 4 4 5 5 6 6 7 7 8 8",
         0,
         {{0, 0, 0}, {1, 1, 3}, {2, 2, 2}, {3, 3, 1}, {4, 4, 3}, {4, 4, 2}, {5, 5, 1}, {6, 6, 3}, {7, 7, 2}, {8, 8, 1}},
         0},
        // S and T need a line or curve before them: reading stops just after the letter.
        {u"M 0 0 S 1 1 2 2", 0, {{0, 0, 0}}, 8},
        {u"M 0 0 T 1 1", 0, {{0, 0, 0}}, 8},
        {u"T 1 1", 0, {}, 2},
        {u"M 0 0 L 1 1 Z M 2 2 S 3 3 4 4", 0, {{0, 0, 0}, {1, 1, 1}, {2, 2, 0}}, 22},
        // Numbers.
        {u"M 1e3 0", 0, {{1000, 0, 0}}, 0},
        {u"M .5 -.5", 0, {{0.5f, -0.5f, 0}}, 0},
        {u"M +1 +2", 0, {{1, 2, 0}}, 0},
        {u"M 1. 2E-1", 0, {{1, 0.2f, 0}}, 0},
        // "1-2" is one token: reading stops at its '-'.
        {u"M 1-2", 0, {}, 4},
        {u"M 1e 2", 0, {}, 4},
        {u"M +-1 0", 0, {}, 4},
        {u"M 1e39 0", 0, {}, 3},
        {u"M 1e-50 0", 0, {}, 3},
        {u"M - 0", 0, {}, 3},
        {u"M 10", 0, {}, 5},
        {u"M 10,,20", 0, {}, 6},
        // A '+' cannot start a repetition; nor can an unknown letter or 'e'.
        {u"M 0 0 +1 2", 0, {{0, 0, 0}}, 7},
        {u"M 0 0 X 1", 0, {{0, 0, 0}}, 7},
        {u"M 0 0 e 1", 0, {{0, 0, 0}}, 7},
        {u"M 0 0 A 1", 0, {{0, 0, 0}}, 7},
        {u"M 0 0\u0130", 0, {{0, 0, 0}}, 6},
        // Code units above 255 are never separators, whatever their low byte.
        {u"M 0\u01200", 0, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text) + ", chain " + std::to_string(c.chainRelative));
        Path path;
        EXPECT_EQ(parsePathData(c.text, path, c.chainRelative), c.result);
        EXPECT_EQ(elementsOf(path), c.elements);
    }
}

TEST(ParsePathData, AppendsToWhatThePathHolds) {
    Path path;
    addPathElement(path, 9, 9, pathMoveTo);
    EXPECT_EQ(parsePathData(u"M 1 2 L 3 4", path, 0), 0);
    EXPECT_EQ(elementsOf(path), (std::vector<Element>{{9, 9, 0}, {1, 2, 0}, {3, 4, 1}}));
    // A failure keeps the elements read before it.
    EXPECT_EQ(parsePathData(u"M 5 5 L 6", path, 0), 10);
    EXPECT_EQ(elementsOf(path, 3), (std::vector<Element>{{5, 5, 0}}));
}

TEST(PathNumbers, StopPositions) {
    struct NumberCase {
        const char16_t* text;
        int32_t pos;
        bool read;
        int32_t after;
        float value;
    };
    const NumberCase cases[] = {
        {u" 12 , x", 1, true, 6, 12}, {u"12,", 1, true, 4, 12}, {u"12 ,,", 1, true, 5, 12}, {u"a 3", 2, true, 4, 3},
        {u"abc", 1, false, 1, 0},     {u"", 1, false, 1, 0},    {u"  1-2", 1, false, 4, 0}, {u" .", 1, false, 2, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        int32_t pos = c.pos;
        float value = 0;
        EXPECT_EQ(readPathNumber(c.text, pos, value), c.read);
        EXPECT_EQ(pos, c.after);
        EXPECT_EQ(value, c.value);
    }
    int32_t pos = 1;
    Vec2 pair;
    EXPECT_TRUE(readPathPair(u"3,4 x", pos, pair));
    EXPECT_TRUE(equalVec2(pair, Vec2{3, 4}));
    EXPECT_EQ(pos, 5);
}

TEST(PathNumbers, SkipCharSet) {
    const ByteSet blanks = ByteSet::of(" \t");
    EXPECT_EQ(skipCharSet(u"  a", blanks, 1), 3);
    EXPECT_EQ(skipCharSet(u"  a", blanks, 3), 3);
    EXPECT_EQ(skipCharSet(u" \t ", blanks, 1), 4);
    EXPECT_EQ(skipCharSet(u" a", blanks, 0), 2);
    EXPECT_EQ(skipCharSet(u"\u0120", blanks, 1), 1);
    EXPECT_EQ(skipCharSet(u"\u00A0", ByteSet{0xA0}, 1), 2);
}

} // namespace
} // namespace zt
