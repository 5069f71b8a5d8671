/*
 * Checks the camera arithmetic on planes and vectors with known answers, without a render context.
 * A plane is an origin, two axes and their cross product as normal, and the direction of that
 * normal decides which way a quad faces. Projection and unprojection are tested as a pair: points
 * built from plane weights go to the screen and back, so no screen position has to be written
 * down.
 */
#include "gpu/context/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/core/assert.h"

namespace zt {
namespace {

AffineBasis3 basisOf(Vec3 origin, Vec3 axis1, Vec3 axis2) {
    AffineBasis3 basis;
    initAffineBasis3(basis, origin, axis1, axis2, crossVec3(axis1, axis2));
    return basis;
}

// A quad turned by degrees about the vertical axis through the origin.
AffineBasis3 turned(double degrees, Vec3 origin = {}) {
    const double a = degrees * std::numbers::pi / 180;
    // 0 degrees gives the normal (0, 0, 1); a half turn gives (0, 0, -1), towards an eye at
    // negative z.
    return basisOf(origin, {static_cast<float>(std::cos(a)), 0, static_cast<float>(std::sin(a))}, {0, 1, 0});
}

TEST(Camera, UnprojectingAProjectedPointOfThePlaneGivesThePoint) {
    const AffineBasis3 planes[] = {
        basisOf({}, {1, 0, 0}, {0, 1, 0}),
        turned(40, {20, 0, 10}),
        basisOf({10, 20, 50}, {1, 0, 0.5f}, {0.2f, 1, -0.7f}),
        basisOf({-30, 5, -20}, {0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0.3f}),
        basisOf({0, 0, 400}, {2, 0, 0}, {0, 0.5f, 0}),
    };
    const Vec2 weights[] = {{0, 0}, {1, 1}, {-7, 13}, {40, 25}, {63, -2.5f}};
    for (const Vec3 eye : {Vec3{32, 24, -48}, Vec3{400, 300, -600}}) {
        for (std::size_t n = 0; n < std::size(planes); ++n) {
            for (const Vec2 w : weights) {
                // The third weight is 0, which keeps the point in the plane and makes it the one
                // answer to expect.
                const Vec3 point = basis3PointAt(planes[n], {w.x, w.y, 0});
                const Vec2 screen = projectPoint(point, eye, cameraTangent);
                const Vec3 back = unprojectToPlane(screen, planes[n], eye, cameraTangent);
                // Float error grows with depth, so the tolerance does too: 0.001 at z = 0, 0.401
                // at z = 400.
                const float tolerance = 1e-3f * (1 + std::fabs(point.z));
                EXPECT_NEAR(back.x, point.x, tolerance) << "plane " << n << " at " << w.x << ", " << w.y;
                EXPECT_NEAR(back.y, point.y, tolerance) << "plane " << n << " at " << w.x << ", " << w.y;
                EXPECT_NEAR(back.z, point.z, tolerance) << "plane " << n << " at " << w.x << ", " << w.y;
            }
        }
    }
}

TEST(Camera, UnprojectingRefusesAnEyeAtDepthZeroAndBearsAPlaneSeenEdgeOn) {
    const AffineBasis3 flat = basisOf({}, {1, 0, 0}, {0, 1, 0});
    EXPECT_THROW(unprojectToPlane({1, 2}, flat, {0, 0, 0}, cameraTangent), AssertionFailure);
    // The eye lies in this plane: every ray meets it nowhere or everywhere.
    const Vec3 onEdge =
        unprojectToPlane({40, 24}, basisOf({32, 0, 0}, {0, 0, 1}, {0, 1, 0}), {32, 24, -48}, cameraTangent);
    // Only finite numbers are asked for, as the plane x = 32 has no single meeting point with a
    // ray from x = 32.
    EXPECT_TRUE(std::isfinite(onEdge.x) && std::isfinite(onEdge.y) && std::isfinite(onEdge.z));
}

TEST(Camera, AQuadFacesAwayWhenItsNormalPointsAwayFromTheEye) {
    const Vec3 eye{32, 24, -48};
    const struct {
        AffineBasis3 basis;
        bool away;
    } cases[] = {
        {basisOf({}, {1, 0, 0}, {0, 1, 0}), true},
        {basisOf({}, {-1, 0, 0}, {0, 1, 0}), false},
        {turned(30), true},
        {turned(150), false},
        {turned(-120), false},
        // Behind the eye's own depth but in front of its depth undone by the tangent.
        {basisOf({0, 0, -60}, {1, 0, 0}, {0, 1, 0}), true},
        {basisOf({0, 0, -90}, {1, 0, 0}, {0, 1, 0}), false},
    };
    // The cases at z = -60 and -90 have the same normal, so the eye's effective depth must lie
    // between them, not at -48.
    for (std::size_t n = 0; n < std::size(cases); ++n) EXPECT_EQ(isFacingAway(cases[n].basis, eye), cases[n].away) << n;
    EXPECT_FALSE(isFacingAway(cases[0].basis, {32, 24, 48}));
}

TEST(Camera, EdgesAreTooCloseWhenShortOrNearlyParallel) {
    const auto degrees = [](double d) {
        const double a = d * std::numbers::pi / 180;
        return Vec2{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    };
    const struct {
        Vec2 a, b;
        bool close;
    } cases[] = {
        {{0, 0}, {1, 0}, true},      {{1, 0}, {0, 0}, true},       {{1e-5f, 0}, {0, 1}, true},
        {{1, 0}, {0, 1}, false},     {{1, 0}, {3, 0}, true},       {{1, 0}, {-2, 0}, true},
        {{1, 0}, degrees(1), true},  {{1, 0}, degrees(179), true}, {{1, 0}, degrees(3), false},
        {{10, 0}, {10, -10}, false},
    };
    // Direction and length count apart: 1 and 179 degrees are too close, 3 is not, and an edge of
    // length 1e-5 is too short even at a right angle.
    for (const auto& c : cases) EXPECT_EQ(edgesTooClose(c.a, c.b), c.close) << c.b.x << ", " << c.b.y;
}

TEST(Camera, SetIdentityOverwritesEveryEntry) {
    host::D3DMATRIX m;
    // Filled with 7 so that an entry left unwritten shows, even where 0 is expected.
    for (auto& row : m.m)
        for (float& v : row) v = 7;
    setIdentity(m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f) << r << ", " << c;
}

} // namespace
} // namespace zt
