/*
 * Covers the scalar helpers and the 2D and 3D vector functions, mostly at the inputs where the
 * order of operands or a guard decides the result: ties, signed zeros, NaNs, crossed bounds and
 * divisors near zero. Ordinary products are checked with small whole numbers that can be followed
 * by hand.
 */
#include "drawing/geometry/vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "drawing/drawing_constants.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(Scalars, TiesAndNaNsGiveTheSecondArgument) {
    // These results are those of a < b ? a : b and a > b ? a : b, where a failed comparison gives
    // b. Swapping the arguments thus changes the outcome for NaNs and signed zeros.
    EXPECT_TRUE(std::signbit(minFloat(0.0f, -0.0f)));
    EXPECT_FALSE(std::signbit(maxFloat(-0.0f, 0.0f)));
    EXPECT_EQ(minFloat(nan, 2), 2);
    EXPECT_TRUE(std::isnan(maxFloat(2, nan)));
    EXPECT_EQ(minFloat(1, 2), 1);
    EXPECT_EQ(maxFloat(1, 2), 2);

    EXPECT_EQ(clampFloat(-1, 0, 10), 0);
    EXPECT_EQ(clampFloat(5, 0, 10), 5);
    EXPECT_EQ(clampFloat(11, 0, 10), 10);
    // Crossed bounds: lo wins below it, hi above both.
    EXPECT_EQ(clampFloat(5, 10, 0), 10);
    EXPECT_EQ(clampFloat(15, 10, 0), 0);
    // NaN fails both comparisons and ends up as the upper bound, not as NaN.
    EXPECT_EQ(clampFloat(nan, 0, 10), 10);
}

TEST(Scalars, NonZeroBand) {
    EXPECT_FALSE(isNonZero(0));
    // The bounds themselves still count as zero.
    EXPECT_FALSE(isNonZero(nonZeroUpperBound));
    EXPECT_FALSE(isNonZero(nonZeroLowerBound));
    EXPECT_TRUE(isNonZero(nonZeroUpperBound * 2));
    EXPECT_TRUE(isNonZero(nonZeroLowerBound * 2));
    EXPECT_FALSE(isNonZero(std::numeric_limits<double>::quiet_NaN()));
}

TEST(Vectors, GuardedDivisions) {
    const Vec2 v{3, -4};
    EXPECT_TRUE(equalVec2(divideVec2(v, 2), Vec2{1.5f, -2}));
    EXPECT_TRUE(equalVec2(divideVec2(v, 0), v));
    // A divisor this small falls in the band around zero and leaves the vector as it is, instead
    // of blowing it up.
    EXPECT_TRUE(equalVec2(divideVec2(v, 1e-12f), v));
    // Divides by the larger magnitude, 4, so the result has a largest component of 1 rather than a
    // length of 1.
    EXPECT_TRUE(equalVec2(normalizeVec2MaxNorm(v), Vec2{0.75f, -1}));
    EXPECT_TRUE(equalVec2(normalizeVec2MaxNorm(Vec2{0, 0}), Vec2{0, 0}));
    const Vec3 n = normalizeVec3(Vec3{0, 3, 4});
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    const Vec3 zero = normalizeVec3(Vec3{0, 0, 0});
    EXPECT_EQ(zero.x, 0);
    EXPECT_FALSE(std::isnan(zero.x));
}

TEST(Vectors, Products) {
    EXPECT_EQ(dotVec2(Vec2{1, 2}, Vec2{3, 4}), 11);
    const Vec3 c = crossVec3(Vec3{1, 0, 0}, Vec3{0, 1, 0});
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.z, 1);
    const Vec3 d = crossVec3(Vec3{1, 2, 3}, Vec3{4, 5, 6});
    EXPECT_EQ(d.x, -3);
    EXPECT_EQ(d.y, 6);
    EXPECT_EQ(d.z, -3);
    EXPECT_EQ(lengthVec2(Vec2{3, 4}), 5);
    // The differences are 2, 3 and 6, and 4 + 9 + 36 = 49.
    EXPECT_EQ(distanceVec3(Vec3{1, 1, 1}, Vec3{3, 4, 7}), 7);
    const Vec3 s = sumVec3(Vec3{1, 2, 3}, Vec3{10, 20, 30}, Vec3{100, 200, 300});
    EXPECT_EQ(s.z, 333);
    const Vec3 w = combine3Vec3(Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, 2, 3, 4);
    // Packs the components 2, 3 and 4 into decimal digits, so one comparison also catches swapped
    // weights.
    EXPECT_EQ(w.x + w.y * 10 + w.z * 100, 432);
    EXPECT_TRUE(equalVec2(combineVec2(Vec2{1, 2}, Vec2{3, 4}, 2, -1), Vec2{-1, 0}));
    EXPECT_TRUE(equalVec2(deltaVec2(Vec2{1, 2}, Vec2{4, 6}), Vec2{3, 4}));
}

TEST(Vectors, PerpendicularsFlipTheSignBit) {
    const Vec2 p = perpendicularVec2(Vec2{0, 2});
    EXPECT_EQ(p.x, 2);
    // The y component is 0 with its sign flipped, that is -0. Computing 0 - y would give +0 here.
    EXPECT_TRUE(std::signbit(p.y));
    const Vec2 r = perpendicularVec2Reverse(Vec2{1, 2});
    EXPECT_TRUE(equalVec2(r, Vec2{-2, 1}));
    // Flipping the sign bit works on a NaN too, which no equality check could show.
    EXPECT_TRUE(std::signbit(perpendicularVec2Reverse(Vec2{0, nan}).x));
}

TEST(Vectors, Construction) {
    // 70000 does not fit in 16 bits, so a narrowing of the coordinates would show.
    EXPECT_TRUE(equalVec2(vec2FromPoint(-3, 70000), Vec2{-3, 70000}));
    Vec3 v;
    assignVec3FromVec2(v, makeSize2(4, 5), 6);
    EXPECT_EQ(v.x + v.y * 10 + v.z * 100, 654);
    assignVec3(v, 1, 2, 3);
    EXPECT_EQ(v.y, 2);
}

} // namespace
} // namespace zt
