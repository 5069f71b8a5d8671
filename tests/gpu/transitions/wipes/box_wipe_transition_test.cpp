#include "gpu/transitions/wipes/box_wipe_transition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/gpu/transitions/wipes/wipe_scene.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(BoxWipeTransition, ReachInTheRectanglesProportions) {
    // Over 200 x 100, feather 10 in every reach; q = w / h = 2: vertical distances count double.
    const test::ReachCase cases[] = {
        {"centre", 0.5f, 0.5f, 0, 100 + 10},
        {"inside, the vertical distance farther", 0.25f, 0.9f, 0, 180 + 10},
        {"inside, the horizontal distance farther", 0.1f, 0.5f, 0, 180 + 10},
        {"left of it within its height", -0.5f, 0.5f, 100, 200 + 10},
        {"above it within its width", 0.5f, -1, 200, 200 + 10},
        // The box touches the rectangle once it passes both gaps: the larger one.
        {"diagonally outside", 1.5f, 2, 200, 200 + 10},
        {"diagonally outside, equal gaps", -0.25f, -0.25f, 50, 200 + 10},
    };
    test::expectReaches<BoxWipeTransition>(cases);
    auto box = makeRef<BoxWipeTransition>(0.5f, 0.5f);
    test::layOut(*box, Rect{0, 0, 200, 100}, 10);
    EXPECT_EQ(box->aspect(), 0.5);
}

TEST(BoxWipeTransition, BandsAreBoxesOfTheRectanglesShape) {
    auto mesh = test::wholeMesh();
    auto box = makeRef<BoxWipeTransition>(0.5f, 0.5f);
    test::layOut(*box, Rect{0, 0, 200, 100}, 0);
    test::drawAt(*box, *mesh, 0.25f);
    // Half-width 25 of the reach 100, half-height 12.5; the core's four strips and the edge's.
    EXPECT_EQ(test::drawnTriangles(*mesh).size(), 16u);
    EXPECT_NEAR(test::drawnAreas(*mesh).opaque, 50 * 25, 1e-3);
    for (const TriangleVertices& t : test::drawnTriangles(*mesh))
        for (const Vec3& v : t) EXPECT_LE(std::max(std::fabs(v.x - 100), 2 * std::fabs(v.y - 50)), 25 + 1e-3);
}

TEST(BoxWipeTransition, OriginDiagonallyOutsideRevealsAtOnceAndCoversAtTheEnd) {
    const Rect rect{0, 0, 200, 100};
    auto mesh = test::quarteredMesh(rect);
    // Right of the rectangle by 100 and below it by 100 (200 in horizontal measure).
    auto box = makeRef<BoxWipeTransition>(1.5f, 2);
    test::layOut(*box, rect, 0);
    test::drawAt(*box, *mesh, 0.05f);
    EXPECT_GT(test::drawnAreas(*mesh).opaque, 0);
    test::drawAt(*box, *mesh, 1);
    EXPECT_NEAR(test::drawnAreas(*mesh).opaque, 200 * 100, 1e-3);
}

} // namespace
} // namespace zt
