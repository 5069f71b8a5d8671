/*
 * Checks that a diamond wipe measures distance as |dx| + |dy|, both in its laid-out reach and in
 * the triangles it draws. The reach runs from the rectangle's nearest point to its farthest
 * corner, plus the feather.
 */
#include "gpu/transitions/wipes/diamond_wipe_transition.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/gpu/transitions/wipes/wipe_scene.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// For the origin at -100, 30 the nearest point is 100 away and the farthest corner 300 + 70 = 370,
// so the reach is 270 + 10.
TEST(DiamondWipeTransition, ReachByManhattanDistance) {
    // Over 200 x 100, feather 10 in every reach.
    const test::ReachCase cases[] = {
        {"centre", 0.5f, 0.5f, 0, 100 + 50 + 10},
        {"inside", 0.25f, 0.8f, 0, 150 + 80 + 10},
        {"left of it within its height", -0.5f, 0.3f, 100, 200 + 70 + 10},
        {"above it within its width", 0.9f, -1, 100, 100 + 180 + 10},
        {"left of it and above", -0.5f, -1, 200, 200 + 100 + 10},
        {"diagonally outside", 1.5f, 2, 200, 200 + 100 + 10},
    };
    test::expectReaches<DiamondWipeTransition>(cases);
}

TEST(DiamondWipeTransition, BandsAreDiamondsAroundTheOrigin) {
    auto mesh = test::wholeMesh();
    auto diamond = makeRef<DiamondWipeTransition>(0.5f, 0.5f);
    test::layOut(*diamond, Rect{0, 0, 200, 100}, 0);
    test::drawAt(*diamond, *mesh, 0.25f);
    // The reach is 100 + 50 = 150 and the front 37.5. That is less than the half height of 50, so
    // the diamond is not cut and its area is 2 * 37.5 * 37.5.
    const float front = diamond->reach() * 0.25f;
    // The core is four quads of two triangles, and so is the zero-width edge.
    EXPECT_EQ(test::drawnTriangles(*mesh).size(), 16u);
    EXPECT_NEAR(test::drawnAreas(*mesh).opaque, 2 * front * front, 1e-3);
    for (const TriangleVertices& t : test::drawnTriangles(*mesh))
        for (const Vec3& v : t) EXPECT_LE(std::fabs(v.x - 100) + std::fabs(v.y - 50), front + 1e-3);
}

} // namespace
} // namespace zt
