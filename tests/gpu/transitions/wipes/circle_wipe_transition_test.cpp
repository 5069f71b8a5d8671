#include "gpu/transitions/wipes/circle_wipe_transition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/gpu/transitions/wipes/wipe_scene.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(CircleWipeTransition, ReachFromTheNearestToTheFarthestPoint) {
    const Rect rect{0, 0, 200, 100};
    struct Case {
        const char* what;
        float x, y;
        double minDistance, maxDistance;
        int32_t segments;
    };
    const Case cases[] = {
        {"centre", 0.5f, 0.5f, 0, std::hypot(100, 50), 128},
        {"inside", 0.25f, 0.5f, 0, std::hypot(150, 50), 128},
        {"on the right edge", 1, 0.5f, 0, std::hypot(200, 50), 128},
        {"left of it", -0.5f, 0.5f, 100, std::hypot(300, 50), 256},
        {"above it", 0.5f, -1, 100, std::hypot(100, 200), 256},
        {"diagonally outside", 1.5f, 2, std::hypot(100, 100), std::hypot(300, 200), 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto circle = makeRef<CircleWipeTransition>(c.x, c.y, false);
        EXPECT_EQ(circle->segmentCount(), 128);
        test::layOut(*circle, rect, 10);
        EXPECT_NEAR(circle->minDistance(), c.minDistance, 1e-4);
        EXPECT_NEAR(circle->maxDistance(), c.maxDistance, 1e-4);
        EXPECT_NEAR(circle->reach(), c.maxDistance - c.minDistance + 10, 1e-4);
        EXPECT_EQ(circle->segmentCount(), c.segments);
    }
    EXPECT_TRUE(makeRef<CircleWipeTransition>(0.5f, 0.5f, true)->drawsOldPicture);
}

TEST(CircleWipeTransition, OutsideOriginRevealsTheNearestPointAtOnce) {
    const Rect rect{0, 0, 200, 100};
    auto mesh = test::quarteredMesh(rect);
    auto circle = makeRef<CircleWipeTransition>(-0.5f, 0.5f, false);
    test::layOut(*circle, rect, 0);
    test::drawAt(*circle, *mesh, 0.05f);
    const float front = circle->reach() * 0.05f;
    const test::DrawnAreas areas = test::drawnAreas(*mesh);
    EXPECT_GT(areas.opaque, front * 10);
    for (const TriangleVertices& t : test::drawnTriangles(*mesh))
        for (const Vec3& v : t) EXPECT_LE(v.x, front + 1e-3);

    // Rings of 256 triangles: the core from the nearest distance on and the zero-width edge.
    auto whole = test::wholeMesh();
    test::drawAt(*circle, *whole, 0.05f);
    EXPECT_EQ(test::drawnTriangles(*whole).size(), 2u * 256);
}

// A drawn ring triangle: its points' distances from the centre and their angles in steps.
struct RingPoint {
    double radius;
    double steps;
};

RingPoint ringPoint(const Vec3& v, Vec2 centre, int32_t segments) {
    const double dx = v.x - centre.x, dy = v.y - centre.y;
    double angle = std::atan2(dy, dx);
    if (angle < -1e-6) angle += 2 * std::numbers::pi;
    return {std::hypot(dx, dy), angle / (2 * std::numbers::pi / segments)};
}

TEST(CircleWipeTransition, RingsInterlockAndClose) {
    // Feather 20 at the half: the core fan, then seven sub-bands of about 2.9 pixels.
    auto mesh = test::wholeMesh();
    auto circle = makeRef<CircleWipeTransition>(0.5f, 0.5f, false);
    test::layOut(*circle, Rect{0, 0, 100, 100}, 20);
    test::drawAt(*circle, *mesh, 0.5f);
    const std::vector<TriangleVertices> drawn = test::drawnTriangles(*mesh);
    const int32_t n = 128;
    ASSERT_EQ(drawn.size(), static_cast<size_t>(n / 2 + 7 * n));
    const Vec2 centre = circle->origin();

    // The core: a fan around the centre, every second step of the outer edge.
    for (int32_t k = 0; k < n / 2; ++k) {
        const TriangleVertices& t = drawn[k];
        EXPECT_EQ(t[0].x, centre.x);
        EXPECT_EQ(t[0].y, centre.y);
        EXPECT_NEAR(ringPoint(t[1], centre, n).steps, 2 * k, 1e-3);
        EXPECT_NEAR(ringPoint(t[2], centre, n).steps, (2 * k + 2) % n, 1e-3);
    }

    for (int32_t band = 0; band < 7; ++band) {
        SCOPED_TRACE(band);
        const auto ring = drawn.begin() + n / 2 + band * n;
        const TriangleVertices& first = ring[0];
        const TriangleVertices& last = ring[n - 1];
        const double inner = ringPoint(first[0], centre, n).radius;
        const double outer = ringPoint(first[1], centre, n).radius;
        EXPECT_GT(outer, inner + 2);
        // The inner edge starts one step on in odd rings, the outer one in even rings.
        const bool even = band % 2 == 0;
        EXPECT_NEAR(ringPoint(first[0], centre, n).steps, even ? 0 : 1, 1e-3);
        EXPECT_NEAR(ringPoint(first[1], centre, n).steps, even ? 1 : 0, 1e-3);
        // The edge behind advances by two steps: the inner one first in even rings.
        EXPECT_NEAR(ringPoint(first[2], centre, n).radius, even ? inner : outer, 1e-3);
        EXPECT_NEAR(ringPoint(first[2], centre, n).steps, 2, 1e-3);
        // Every triangle joins an inner point at the band's inner level and an outer one.
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_NEAR(ringPoint(ring[k][0], centre, n).radius, inner, 1e-3);
            EXPECT_NEAR(ringPoint(ring[k][1], centre, n).radius, outer, 1e-3);
            EXPECT_GT(ring[k][0].z, ring[k][1].z);
        }
        // The last triangle ends exactly on the start points: the edge that stays keeps its
        // start, the other advances onto its own.
        const Vec3& innerStart = first[0];
        const Vec3& outerStart = first[1];
        const Vec3& staying = even ? last[0] : last[1];
        const Vec3& advanced = last[2];
        EXPECT_EQ(staying.x, even ? innerStart.x : outerStart.x);
        EXPECT_EQ(staying.y, even ? innerStart.y : outerStart.y);
        EXPECT_EQ(advanced.x, even ? outerStart.x : innerStart.x);
        EXPECT_EQ(advanced.y, even ? outerStart.y : innerStart.y);
        EXPECT_NEAR(ringPoint(last[even ? 1 : 0], centre, n).steps, n - 1, 1e-3);
    }
}

} // namespace
} // namespace zt
