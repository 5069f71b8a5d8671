/*
 * Builds paths from single elements, rectangles, frames and round rectangles, and compares them
 * element by element. A path keeps a count of elements in use apart from the size of its storage,
 * which grows ahead of it; the builders append at the count and leave earlier elements alone. The
 * order of points matters as much as their positions, because it sets the direction of an outline.
 */
#include "drawing/geometry/path.h"

#include <gtest/gtest.h>

#include "tests/drawing/geometry/path_elements.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::Element;
using test::elementsOf;

TEST(Path, StorageGrowsBy16ThenDoubles) {
    Path path;
    EXPECT_EQ(path.elements.size(), 0u);
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(addPathElement(path, float(i), 0, pathLineTo), i);
    EXPECT_EQ(path.elements.size(), 16u);
    // Slot 16 is the first that does not fit in 16 elements, so storage doubles while the count
    // rises by just one.
    EXPECT_EQ(appendPathSlot(path), 16);
    EXPECT_EQ(path.elements.size(), 32u);
    EXPECT_EQ(path.count, 17);
    // Growth must carry the old elements over.
    EXPECT_EQ(path.elements[15].x, 15);
    // Adds slots 17 to 32; the last is the 33rd element and forces the step from 32 to 64.
    for (int32_t i = 17; i < 33; ++i) appendPathSlot(path);
    EXPECT_EQ(path.elements.size(), 64u);
}

TEST(Path, CountBeyondItsElementsIsABrokenContract) {
    Path path;
    // Sets a count that the empty storage cannot back; appending must stop at the assertion rather
    // than index with it.
    path.count = 40;
    EXPECT_ASSERTION(appendPathSlot(path), "path count");
    path.count = -1;
    EXPECT_ASSERTION(appendPathSlot(path), "path count");
}

TEST(Path, RectangleBuildersElementForElement) {
    Path rect;
    // The last two arguments are width and height, giving right 11 and bottom 22. The first point
    // is repeated at the end to close the outline.
    addRectPath(rect, 1, 2, 10, 20);
    EXPECT_EQ(elementsOf(rect), (std::vector<Element>{{1, 2, 0}, {11, 2, 1}, {11, 22, 1}, {1, 22, 1}, {1, 2, 1}}));

    Path frame;
    // The offset 0.5 moves the outer outline out and the inner one in: left becomes 0.5 and 1.5.
    // The inner outline runs the other way round, so the two windings cancel inside it.
    addFramePath(frame, 1, 2, 10, 20, 0.5f);
    EXPECT_EQ(elementsOf(frame), (std::vector<Element>{{0.5f, 1.5f, 0},
                                                       {11.5f, 1.5f, 1},
                                                       {11.5f, 22.5f, 1},
                                                       {0.5f, 22.5f, 1},
                                                       {0.5f, 1.5f, 1},
                                                       {1.5f, 2.5f, 0},
                                                       {1.5f, 21.5f, 1},
                                                       {10.5f, 21.5f, 1},
                                                       {10.5f, 2.5f, 1},
                                                       {1.5f, 2.5f, 1}}));

    Path round;
    // A corner takes two elements with command 2: the control point on the rectangle's corner,
    // such as (11, 2), and the end point 3 further along, (11, 5). One move, four lines and four
    // corners make 13 elements.
    addRoundRectPath(round, 1, 2, 10, 20, 3);
    EXPECT_EQ(elementsOf(round), (std::vector<Element>{{4, 2, 0},
                                                       {8, 2, 1},
                                                       {11, 2, 2},
                                                       {11, 5, 2},
                                                       {11, 19, 1},
                                                       {11, 22, 2},
                                                       {8, 22, 2},
                                                       {4, 22, 1},
                                                       {1, 22, 2},
                                                       {1, 19, 2},
                                                       {1, 5, 1},
                                                       {1, 2, 2},
                                                       {4, 2, 2}}));
}

TEST(Path, DegenerateBuilders) {
    // d = 0: two coincident rectangles of opposite direction.
    Path frame;
    addFramePath(frame, 0, 0, 4, 4, 0);
    const std::vector<Element> e = elementsOf(frame);
    ASSERT_EQ(e.size(), 10u);
    // The second point tells the directions apart: the outer outline goes right along the top, the
    // inner one down the left side.
    EXPECT_EQ(e[1], (Element{4, 0, 1}));
    EXPECT_EQ(e[6], (Element{0, 4, 1}));

    // r = 0 still gives all thirteen elements, the curves collapsed onto the corners.
    Path round;
    addRoundRectPath(round, 0, 0, 4, 4, 0);
    // Stops the test here on a wrong count, before the indexing below.
    ASSERT_EQ(round.count, 13);
    EXPECT_EQ(elementsOf(round)[2], (Element{4, 0, 2}));
    EXPECT_EQ(elementsOf(round)[3], (Element{4, 0, 2}));
}

TEST(Path, BuildersAppend) {
    Path path;
    addPathElement(path, 7, 7, pathMoveTo);
    addRectPath(path, 0, 0, 1, 1);
    EXPECT_EQ(path.count, 6);
    EXPECT_EQ(elementsOf(path)[0], (Element{7, 7, 0}));
    EXPECT_EQ(elementsOf(path)[1], (Element{0, 0, 0}));
}

} // namespace
} // namespace zt
