/*
 * Exercises float and integer rectangles: emptiness, equality, intersection, construction, offsets
 * and centres. Edges are half-open, so rectangles that merely touch do not overlap. An
 * intersection writes its output even when it returns false, and the output is then the canonical
 * empty rectangle.
 */
#include "drawing/geometry/rectangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "drawing/drawing_constants.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(RectF, CanonicalEmptyValuesAreEmpty) {
    EXPECT_TRUE(isEmptyRectF(emptyRectF));
    EXPECT_TRUE(emptyRect.isEmpty());
}

TEST(RectF, Intersection) {
    struct Case {
        const char* what;
        RectF a, b;
        bool overlaps;
        RectF expected;
    };
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, -5, 20, 8}, true, {5, 0, 10, 8}},
        {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
        {"touching along an edge", {0, 0, 10, 10}, {10, 0, 20, 10}, false, emptyRectF},
        {"touching at a corner", {0, 0, 10, 10}, {10, 10, 20, 20}, false, emptyRectF},
        {"apart", {0, 0, 1, 1}, {5, 5, 6, 6}, false, emptyRectF},
        {"empty operand", {0, 0, 10, 10}, {3, 3, 3, 8}, false, emptyRectF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from values no case expects, so an output left unwritten would show.
        RectF out{-1, -1, -1, -1};
        EXPECT_EQ(intersectRectF(out, c.a, c.b), c.overlaps);
        EXPECT_TRUE(equalRectF(out, c.expected));
    }
    // On equal values a's stays; the result may overwrite an operand.
    RectF a{-0.0f, 0, 5, 5};
    // Equality treats -0 and 0 as the same, so the sign bit checked next is what reveals whose
    // edge was kept.
    EXPECT_TRUE(intersectRectF(a, a, RectF{0.0f, 0, 5, 5}));
    EXPECT_TRUE(std::signbit(a.left));
}

bool sameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Rect, Intersection) {
    Rect out{-1, -1, -1, -1};
    EXPECT_TRUE(intersectRect(out, Rect{0, 0, 10, 10}, Rect{5, -5, 20, 8}));
    EXPECT_TRUE(sameRect(out, Rect{5, 0, 10, 8}));
    EXPECT_FALSE(intersectRect(out, Rect{0, 0, 10, 10}, Rect{10, 0, 20, 10}));
    EXPECT_TRUE(sameRect(out, emptyRect));
    // The output already holds the empty rectangle from the call before; without this reset a
    // missing write would go unnoticed.
    out = Rect{-1, -1, -1, -1};
    EXPECT_FALSE(intersectRect(out, Rect{0, 0, 10, 10}, Rect{3, 3, 3, 8}));
    EXPECT_TRUE(sameRect(out, emptyRect));
}

// Comparisons with NaN are false, so a NaN edge does not make a rectangle empty, and such a
// rectangle differs even from itself. An emptiness check therefore does not filter out NaNs.
TEST(RectF, NaNsAreNotEmptyAndNeverEqual) {
    const RectF r{nan, 0, 1, 1};
    EXPECT_FALSE(isEmptyRectF(r));
    EXPECT_FALSE(equalRectF(r, r));
    EXPECT_TRUE(equalRectF(RectF{1, 2, 3, 4}, makeRectF(1, 2, 3, 4)));
}

TEST(RectF, ConstructionAndOffsets) {
    // The sized form adds the size to the origin: right is 1 + 3 = 4 and bottom is 2 + 4 = 6.
    EXPECT_TRUE(equalRectF(makeRectFSized(1, 2, 3, 4), RectF{1, 2, 4, 6}));
    EXPECT_TRUE(equalRectF(rectFFromRect(Rect{-1, 2, 3, 4}), RectF{-1, 2, 3, 4}));
    // Here the size goes straight into right and bottom, without the origin being added.
    EXPECT_TRUE(equalRectF(rectFFromSize(7, 9), RectF{sizeRectOrigin.x, sizeRectOrigin.y, 7, 9}));
    EXPECT_EQ(rectFWidth(RectF{1, 2, 4, 8}), 3);
    EXPECT_EQ(rectFHeight(RectF{1, 2, 4, 8}), 6);

    // The sums are formed in 64 bits: 2^24 + (1 + 2^-20) lies above the tie and rounds up, where a
    // float offset of 1 would tie and round down to 2^24.
    RectF r{16777216.0f, 0, 16777216.0f, 0};
    EXPECT_TRUE(offsetRectF(r, 1.0 + std::ldexp(1.0, -20), -0.5));
    EXPECT_EQ(r.left, 16777218.0f);
    EXPECT_EQ(r.right, 16777218.0f);
    EXPECT_EQ(r.top, -0.5f);
    EXPECT_EQ(r.bottom, -0.5f);
}

TEST(Rect, CenterSumsIn64Bits) {
    // The halves must survive: integer division would give 1 and -2.
    const Vec2 c = rectCenter(Rect{0, 0, 3, -5});
    EXPECT_EQ(c.x, 1.5f);
    EXPECT_EQ(c.y, -2.5f);
    const int32_t big = std::numeric_limits<int32_t>::max();
    // Twice the largest 32-bit integer is 2^32 - 2, which would wrap to -2 in 32 bits and put the
    // centre near 0.
    EXPECT_EQ(rectCenter(Rect{big, big, big, big}).x, static_cast<float>(big));
    EXPECT_EQ(rectCenter(Rect{-big - 1, 0, -big - 1, 0}).x, -2147483648.0f);
}

} // namespace
} // namespace zt
