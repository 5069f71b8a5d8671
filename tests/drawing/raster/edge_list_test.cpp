/*
 * Checks how an EdgeList turns figures into edges for scan conversion. Points are rounded to
 * sixteenths of a pixel, so a y of 2 appears as 32. A moveTo opens a figure, lineTo adds edges to
 * it, and the next moveTo or finish closes it with a line back to its first point. finish also
 * sorts, so order() is read after it.
 */
#include "drawing/raster/edge_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drawing/drawing_constants.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(Subpixels, RoundedSaturatedAndNaN) {
    struct Case {
        float v;
        int32_t expected;
    };
    // The bound itself still scales exactly, 67108860 * 16 = 1073741760, while the next float up,
    // 67108864, goes straight to 0x7FFFFFFF. The limits are symmetric: the lowest result is
    // -0x7FFFFFFF.
    const Case cases[] = {
        {0, 0},
        {1, 16},
        {1.0f / 32, 0}, // half a sixteenth: ties to even
        {3.0f / 32, 2}, // one and a half sixteenths
        {-3.0f / 32, -2},
        {0.03f, 0},
        {-0.5f, -8},
        {subpixelUpperBound, 1073741760},
        {-subpixelUpperBound, -1073741760},
        {67108864.0f, 0x7FFFFFFF},
        {-67108864.0f, -0x7FFFFFFF},
        {1e30f, 0x7FFFFFFF},
        {-INFINITY, -0x7FFFFFFF},
        {NAN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toSubpixel({c.v, 0}).x, c.expected) << c.v;
        EXPECT_EQ(toSubpixel({0, c.v}).y, c.expected) << c.v;
    }
}

std::vector<Edge> edgesOf(const EdgeList& list) {
    return {list.edges(), list.edges() + list.edgeCount()};
}

TEST(EdgeList, EdgesKeptFromTheirUpperEnds) {
    Ref<EdgeList> list = EdgeList::create();
    list->moveTo({1, 1});
    list->lineTo({3, 5}); // down: height 64, dx 32 / 64
    list->lineTo({0, 2}); // up: from (0, 2), height -48, dx 48 / 48
    list->lineTo({4, 2}); // along a sub-scanline: dropped
    ASSERT_EQ(list->edgeCount(), 2);
    const std::vector<Edge> edges = edgesOf(*list);
    EXPECT_EQ(edges[0].startX, 16);
    EXPECT_EQ(edges[0].startY, 16);
    // As both edges start at the top, the sign of height keeps the direction drawn; dx is the x
    // step for one sub-scanline down.
    EXPECT_EQ(edges[0].height, 64);
    EXPECT_EQ(edges[0].dx, 0.5f);
    EXPECT_EQ(edges[1].startX, 0);
    EXPECT_EQ(edges[1].startY, 32);
    EXPECT_EQ(edges[1].height, -48);
    EXPECT_EQ(edges[1].dx, 1.0f);
    // The dropped line still moves the current point, from which the next line starts.
    EXPECT_EQ(list->current().x, 64);
    EXPECT_EQ(list->current().y, 32);
}

TEST(EdgeList, FiguresCloseOnTheNextMoveAndAtTheEnd) {
    Ref<EdgeList> list = EdgeList::create();
    EXPECT_TRUE(list->isFinished());
    list->moveTo({0, 0});
    EXPECT_FALSE(list->isFinished());
    list->lineTo({2, 0});
    list->lineTo({2, 2});
    list->moveTo({5, 5}); // closes (2, 2) -> (0, 0)
    // (0, 0) to (2, 0) is level and dropped, which leaves the line down and the closing one.
    EXPECT_EQ(list->edgeCount(), 2);
    EXPECT_EQ(list->edges()[1].height, -32);
    list->lineTo({5, 7});
    list->finish(); // a closing line straight back up
    EXPECT_TRUE(list->isFinished());
    ASSERT_EQ(list->edgeCount(), 4);
    EXPECT_EQ(list->edges()[3].height, -32);
    // With no figure open, a second finish adds no closing line.
    list->finish();
    EXPECT_EQ(list->edgeCount(), 4);
    list->clear();
    EXPECT_EQ(list->edgeCount(), 0);
    EXPECT_TRUE(list->isFinished());
}

TEST(EdgeList, LineWithoutAFigureIsABrokenContract) {
    Ref<EdgeList> list = EdgeList::create();
    EXPECT_ASSERTION(list->lineTo({1, 1}), "without an open figure");
    list->moveTo({0, 0});
    list->lineTo({0, 1});
    list->finish();
    EXPECT_ASSERTION(list->lineTo({1, 1}), "without an open figure");
}

TEST(EdgeList, StorageGrowsBy16ThenDoubles) {
    Ref<EdgeList> list = EdgeList::create();
    list->moveTo({0, 0});
    for (int32_t i = 1; i <= 16; ++i) list->lineTo({0, float(i)});
    EXPECT_EQ(list->edgeCapacity(), 16);
    list->lineTo({0, 17});
    EXPECT_EQ(list->edgeCapacity(), 32);
    // The 33rd edge no longer fits in 32; steady growth by 16 would give 48 here.
    for (int32_t i = 18; i <= 33; ++i) list->lineTo({0, float(i)});
    EXPECT_EQ(list->edgeCapacity(), 64);
}

TEST(EdgeList, FinishOrdersByStartRowThenByAddition) {
    Ref<EdgeList> list = EdgeList::create();
    // Edges starting at rows 32, 0, 32, 16, 0 in the order added.
    const float tops[] = {2, 0, 2, 1, 0};
    for (int32_t i = 0; i < 5; ++i) {
        list->moveTo({float(i), tops[i]});
        list->lineTo({float(i), 9});
    }
    // Each figure also closes with a line back up, starting at the same row as its first edge.
    list->finish();
    ASSERT_EQ(list->edgeCount(), 10);
    std::vector<int32_t> order(list->order(), list->order() + 10);
    // Figure i owns edges 2i and 2i + 1. Figures 1 and 4 start at row 0, figure 3 at row 16,
    // figures 0 and 2 at row 32.
    EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 8, 9, 6, 7, 0, 1, 4, 5}));
}

TEST(EdgeList, SaturatedEndsKeepTheirWholeHeight) {
    Ref<EdgeList> list = EdgeList::create();
    list->moveTo({0, -1e30f});
    list->lineTo({0, 1e30f});
    ASSERT_EQ(list->edgeCount(), 1);
    EXPECT_EQ(list->edges()[0].startY, -0x7FFFFFFF);
    // This height, 4294967294, does not fit in a signed 32-bit integer.
    EXPECT_EQ(list->edges()[0].height, int64_t(0x7FFFFFFF) * 2);
}

} // namespace
} // namespace zt
