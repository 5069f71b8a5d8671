/*
 * Builds 2D and 3D bases from an origin and axes, maps weights to points and solves points back to
 * weights. Both init functions return false for a singular basis, but the 2D one then stores a
 * fallback inverse while the 3D one stores 0.
 */
#include "drawing/geometry/affine_basis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "drawing/drawing_constants.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(AffineBasis2, MapsAndMapsBack) {
    AffineBasis2 basis;
    // The determinant is 2 * 3 - 1 * -1 = 7. Weights (3, -2) then give x = 10 + 3 * 2 + -2 * -1 =
    // 18 and y = 20 + 3 * 1 + -2 * 3 = 17.
    ASSERT_TRUE(initAffineBasis2(basis, Vec2{10, 20}, Vec2{2, 1}, Vec2{-1, 3}));
    EXPECT_DOUBLE_EQ(basis.inverseDeterminant, 1.0 / 7);
    const Vec2 p = basis2PointAt(basis, Vec2{3, -2});
    EXPECT_TRUE(equalVec2(p, Vec2{18, 17}));
    const Vec2 back = basis2CoordinatesOf(basis, p);
    EXPECT_FLOAT_EQ(back.x, 3);
    EXPECT_FLOAT_EQ(back.y, -2);
}

TEST(AffineBasis2, ParallelAxesUseTheFallbackInverse) {
    AffineBasis2 basis;
    EXPECT_FALSE(initAffineBasis2(basis, Vec2{1, 1}, Vec2{2, 4}, Vec2{-1, -2}));
    EXPECT_EQ(basis.inverseDeterminant, singularBasisInverse);
    // d = (4, 6): the cofactor sums -2 and -4 times the fallback.
    const Vec2 c = basis2CoordinatesOf(basis, Vec2{5, 7});
    // The sums are 4 * -2 - 6 * -1 = -2 and 2 * 6 - 4 * 4 = -4. The result stays defined after a
    // failed init, though it no longer maps back to the point.
    EXPECT_EQ(c.x, static_cast<float>(-2 * singularBasisInverse));
    EXPECT_EQ(c.y, static_cast<float>(-4 * singularBasisInverse));
    // A determinant inside the band counts as zero too.
    EXPECT_FALSE(initAffineBasis2(basis, Vec2{0, 0}, Vec2{1e-5f, 0}, Vec2{0, 1e-5f}));
}

TEST(AffineBasis3, CoordinatesUndoPointsOnRandomBases) {
    // The fixed seed makes a failure repeatable with the same build. The order in which the vec()
    // arguments are evaluated is unspecified, so another compiler may test other bases.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-10, 10);
    const auto vec = [&] { return Vec3{value(random), value(random), value(random)}; };
    int checked = 0;
    for (int i = 0; i < 200; ++i) {
        AffineBasis3 basis;
        if (!initAffineBasis3(basis, vec(), vec(), vec(), vec())) continue;
        // Ill-conditioned bases lose the digits the tolerance allows for.
        if (std::abs(basis.inverseDeterminant) > 0.01) continue;
        ++checked;
        const Vec3 weights = vec();
        const Vec3 back = basis3CoordinatesOf(basis, basis3PointAt(basis, weights));
        EXPECT_NEAR(back.x, weights.x, 1e-3);
        EXPECT_NEAR(back.y, weights.y, 1e-3);
        EXPECT_NEAR(back.z, weights.z, 1e-3);
        const Vec3 direction = basis3DirectionAt(basis, weights);
        const Vec3 point = basis3PointAt(basis, weights);
        // A direction is the same weighted sum of axes without the origin, so subtracting the
        // origin from the point must give it.
        EXPECT_NEAR(point.x - basis.origin.x, direction.x, 1e-4);

        // The scaled form: the weights of (x, y, z / s).
        const float s = std::uniform_real_distribution<float>(0.25f, 4)(random);
        const Vec3 p = vec();
        const Vec3 scaled = basis3CoordinatesOfScaled(basis, p, s);
        const Vec3 direct = basis3CoordinatesOf(basis, Vec3{p.x, p.y, p.z / s});
        // The tolerance grows with the weight, since dividing z by an s as small as 0.25 can make
        // the weights large.
        EXPECT_NEAR(scaled.x, direct.x, 1e-3 * (1 + std::abs(direct.x)));
        EXPECT_NEAR(scaled.z, direct.z, 1e-3 * (1 + std::abs(direct.z)));
    }
    // Guards against the two skips above quietly dropping most of the 200 rounds.
    EXPECT_GT(checked, 100);
}

TEST(AffineBasis3, SingularKeepsItsDeterminant) {
    AffineBasis3 basis;
    // The second axis is twice the first, which makes the determinant exactly 0.
    EXPECT_FALSE(initAffineBasis3(basis, Vec3{}, Vec3{1, 2, 3}, Vec3{2, 4, 6}, Vec3{0, 0, 1}));
    EXPECT_EQ(basis.inverseDeterminant, 0);
    ASSERT_TRUE(initAffineBasis3(basis, Vec3{}, Vec3{2, 0, 0}, Vec3{0, 4, 0}, Vec3{0, 0, 8}));
    EXPECT_DOUBLE_EQ(basis.inverseDeterminant, 1.0 / 64);
    // The scaled form leaves the weights undivided for s in the band around zero.
    const Vec3 w = basis3CoordinatesOfScaled(basis, Vec3{2, 4, 8}, 0);
    // With s at 0 the point solved for is (x * s, y * s, z) = (0, 0, 8), so x weighs 0 and z
    // weighs 8 / 8 = 1.
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.z, 1);
}

TEST(AffineBasis3, EqualityIgnoresTheInverse) {
    AffineBasis3 a, b;
    initAffineBasis3(a, Vec3{1, 2, 3}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1});
    b = a;
    b.inverseDeterminant = 5;
    EXPECT_TRUE(equalAffineBasis3(a, b));
    b.axis3.z = 2;
    EXPECT_FALSE(equalAffineBasis3(a, b));
}

} // namespace
} // namespace zt
