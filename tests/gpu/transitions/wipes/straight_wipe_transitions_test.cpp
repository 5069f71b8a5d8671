/*
 * Checks the horizontal and vertical wipes, which move a straight front away from an origin line
 * in both directions. The reach is tested alone first, as the distance from the origin to the
 * farther edge plus the feather. Then the wipes are drawn onto a mesh cut into four cells, and the
 * opaque triangles are reduced to their bounding extent and total area. Both are needed: the
 * extent shows where the strip lies, the area that it has no holes or overlaps.
 */
#include "gpu/transitions/wipes/straight_wipe_transitions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/gpu/transitions/wipes/wipe_scene.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::RecordingGridMesh;

TEST(StraightWipeTransitions, ReachTheFartherEdgeAndTheFeather) {
    const Rect rect{0, 0, 200, 100};
    struct Case {
        float x, y;
        float horizontal, vertical;
    };
    // An origin outside does not shorten the reach by its gap to the rectangle: x = 1.5 lies at
    // 300, so the reach is 300 + 10.
    const Case cases[] = {
        {1, 1, 210, 110}, {0, 0, 210, 110}, {0.5f, 0.5f, 110, 60}, {0.25f, 0.8f, 160, 90}, {1.5f, -1, 310, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        auto horizontal = makeRef<HorizontalWipeTransition>(c.x, c.y);
        test::layOut(*horizontal, rect, 10);
        EXPECT_FLOAT_EQ(horizontal->reach(), c.horizontal);
        auto vertical = makeRef<VerticalWipeTransition>(c.x, c.y);
        test::layOut(*vertical, rect, 10);
        EXPECT_FLOAT_EQ(vertical->reach(), c.vertical);
    }
}

// The horizontal and vertical extent of what a wipe drew opaque inside the rectangle.
struct Extent {
    // The bounds start inverted so that the first point replaces them all; with nothing opaque
    // they stay inverted.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
};

Extent opaqueExtent(const RecordingGridMesh& mesh) {
    Extent e;
    for (const TriangleVertices& t : test::drawnTriangles(mesh)) {
        // A triangle without area shows nothing, yet its points would still widen the extent.
        if (!test::isOpaque(t) || test::triangleArea(t) == 0) continue;
        for (const Vec3& v : t) {
            e.left = std::min(e.left, v.x);
            e.right = std::max(e.right, v.x);
            e.top = std::min(e.top, v.y);
            e.bottom = std::max(e.bottom, v.y);
        }
    }
    return e;
}

TEST(StraightWipeTransitions, StartAtTheOriginsEdge) {
    const Rect rect{0, 0, 200, 100};
    auto mesh = test::quarteredMesh(rect);
    // From the right edge: a strip along it, the full height, 10% of the reach wide.
    auto fromRight = makeRef<HorizontalWipeTransition>(1, 0.5f);
    test::layOut(*fromRight, rect, 0);
    EXPECT_EQ(fromRight->origin().x, 200);
    test::drawAt(*fromRight, *mesh, 0.1f);
    Extent e = opaqueExtent(*mesh);
    EXPECT_FLOAT_EQ(e.left, 180);
    EXPECT_EQ(e.right, 200);
    EXPECT_EQ(e.top, 0);
    EXPECT_EQ(e.bottom, 100);
    EXPECT_NEAR(test::drawnAreas(*mesh).opaque, 20 * 100, 1e-3);

    // From the middle both ways at once.
    auto split = makeRef<VerticalWipeTransition>(0.5f, 0.5f);
    test::layOut(*split, rect, 0);
    // The origin line is y = 50 and the reach 50, so at the half the front stands 25 above and
    // below it.
    test::drawAt(*split, *mesh, 0.5f);
    e = opaqueExtent(*mesh);
    EXPECT_EQ(e.left, 0);
    EXPECT_EQ(e.right, 200);
    EXPECT_FLOAT_EQ(e.top, 25);
    EXPECT_FLOAT_EQ(e.bottom, 75);
    EXPECT_NEAR(test::drawnAreas(*mesh).opaque, 200 * 50, 1e-3);
}

} // namespace
} // namespace zt
