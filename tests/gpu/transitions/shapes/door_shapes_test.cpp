#include "gpu/transitions/shapes/door_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tests/gpu/transitions/shapes/shape_scene.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// 200 x 100 at (0, 0).
const ShapeFrame frame{0, 100, 0, 200};

// The collected triangles' lowest and highest x, and the height of the leaf at its free edge:
// the span of y over the vertices at that x.
struct LeafExtent {
    float lowX = 0;
    float highX = 0;
    float freeHeight = 0;
};

LeafExtent extentOf(const std::vector<TriangleVertices>& triangles, float freeX) {
    LeafExtent e{1e9f, -1e9f, 0};
    float top = 1e9f, bottom = -1e9f;
    for (const TriangleVertices& t : triangles)
        for (const Vec3& v : t) {
            e.lowX = std::min(e.lowX, v.x);
            e.highX = std::max(e.highX, v.x);
            if (std::fabs(v.x - freeX) < 1e-3f) top = std::min(top, v.y), bottom = std::max(bottom, v.y);
        }
    e.freeHeight = bottom - top;
    return e;
}

TEST(DoorShapes, TheSizeIsHowFarBehindThePictureTheFreeEdgeStarts) {
    // Half way through the turn: the free edge at sin 45 degrees of the leaf's width from the
    // hinge, shortened as seen at a depth of size x cos 45 degrees.
    const double turn = std::numbers::pi / 4;
    for (const float size : {0.0f, 150.0f, 600.0f}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        auto door = makeRef<SwingingDoorShape>(frame, size);
        test::CollectedTriangles collected;
        door->setSink(collected.sink());
        door->render(45);
        const auto freeX = static_cast<float>(200 - 200 * std::sin(turn));
        const LeafExtent e = extentOf(collected.triangles, freeX);
        EXPECT_NEAR(e.lowX, freeX, 1e-3);
        EXPECT_EQ(e.highX, 200.0f);
        const float scale = doorFreeEdgeScale(frame, static_cast<float>(size * std::cos(turn)));
        EXPECT_NEAR(e.freeHeight, 100 * scale, 1e-3);
        if (size == 0) {
            EXPECT_EQ(scale, 1.0f);
        } else {
            EXPECT_LT(scale, 1.0f);
        }
        for (const TriangleVertices& t : collected.triangles)
            for (const Vec3& v : t) EXPECT_NEAR(v.z, 255 * std::cos(turn), 1e-3);
    }
}

TEST(DoorShapes, DoubleDoorLeavesMeetInTheMiddleWithoutASeam) {
    auto doors = makeRef<DoubleDoorShape>(frame, 80.0f);
    test::CollectedTriangles collected;
    doors->setSink(collected.sink());
    doors->render(30);
    // Each leaf's free edge is on its own side of the middle until they close.
    for (const TriangleVertices& t : collected.triangles) {
        const bool right = t[0].x > 100;
        for (const Vec3& v : t) {
            if (right) {
                EXPECT_GT(v.x, 100.0f);
            } else {
                EXPECT_LT(v.x, 100.0f);
            }
        }
    }
    collected.triangles.clear();
    doors->render(90);
    const LeafExtent e = extentOf(collected.triangles, 100);
    EXPECT_EQ(e.lowX, 0.0f);
    EXPECT_EQ(e.highX, 200.0f);
    // Flat: full height at the closed edges.
    EXPECT_EQ(e.freeHeight, 100.0f);
    test::expectSolidCover(collected.triangles, 200.0 * 100.0);
}

} // namespace
} // namespace zt
