/*
 * Pins down the conversions between float and 16.16 fixed point, and the rounding and truncation
 * to 32-bit integers. Out-of-range input saturates at the nearest limit and NaN gives 0 in the
 * conversions to integers, so callers get a defined value where a bare cast would be undefined
 * behaviour.
 */
#include "drawing/geometry/fixed_point.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/test_main.h"

namespace zt {
namespace {

constexpr int32_t maxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t minInt = std::numeric_limits<int32_t>::min();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(FixedPoint, FixedToFloat) {
    EXPECT_EQ(fixedToFloat(0x00018000), 1.5f);
    // The hex literal is a bit pattern: as a signed number 0xFFFF8000 is -32768, and -32768 /
    // 65536 = -0.5.
    EXPECT_EQ(fixedToFloat(static_cast<int32_t>(0xFFFF8000)), -0.5f);
    EXPECT_EQ(fixedToFloat(static_cast<int32_t>(0xFFFE4000)), -1.75f);
    EXPECT_EQ(fixedToFloat(minInt), -32768.0f);
}

TEST(FixedPoint, IntegerPartIsTheSampleAtOrBelow) {
    struct Case {
        float x;
        int32_t fixed;
    };
    // The rows agree with rounding x * 65536 - 0.5 to nearest, ties to even: 1 gives 65535.5 and
    // so 65536, while 3 / 65536 gives 2.5 and so 2. Plain rounding would lift 0.99999994 to 65536,
    // the next sample.
    const Case cases[] = {
        {0, 0},
        {1, 65536},
        {1.5f, 98304},
        {-0.25f, -16384},
        {-1.5f, -98304},
        {-0.75f, -49152},
        // Just below a whole sample: the integer part stays below it.
        {0.99999994f, 65535},
        {-1e-7f, -1},
        // An odd count of 1/65536 ties one step down.
        {3.0f / 65536, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const int32_t fixed = floatToFixed(c.x);
        EXPECT_EQ(fixed, c.fixed);
        // The integer part is the sample, the low 16 bits the weight of the next one.
        EXPECT_LE(float(fixed >> 16), c.x);
        // The bound is strict. For -0.25 the shift gives -16384 >> 16 = -1, so the sample is -1
        // and the next one, 0, lies above x.
        EXPECT_GT(float((fixed >> 16) + 1), c.x);
    }
    const FixedVec2 v = vec2ToFixed(Vec2{2, -3});
    EXPECT_EQ(v.x, 2 * 65536);
    EXPECT_EQ(v.y, -3 * 65536);
}

TEST(FixedPoint, ConversionsSaturateAndNaNGivesZero) {
    // The largest whole number that fits: 32767 * 65536 is below 2^31, while 32768 * 65536 is
    // exactly 2^31 and saturates.
    EXPECT_EQ(floatToFixed(32767.0f), 32767 * 65536);
    EXPECT_EQ(floatToFixed(32768.0f), maxInt);
    EXPECT_EQ(floatToFixed(-32768.0f), minInt);
    EXPECT_EQ(floatToFixed(-1e10f), minInt);
    EXPECT_EQ(floatToFixed(inf), maxInt);
    EXPECT_EQ(floatToFixed(-inf), minInt);
    EXPECT_EQ(floatToFixed(std::numeric_limits<float>::quiet_NaN()), 0);
    // The components convert independently, so a NaN in x does not disturb y.
    const FixedVec2 v = vec2ToFixed(Vec2{std::numeric_limits<float>::quiet_NaN(), 1e30f});
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, maxInt);
}

TEST(FixedPoint, RoundToInt32) {
    // Ties go to the even neighbour: 2.5 drops to 2 but 3.5 rises to 4.
    EXPECT_EQ(roundToInt32(2.5f), 2);
    EXPECT_EQ(roundToInt32(3.5f), 4);
    EXPECT_EQ(roundToInt32(-2.5f), -2);
    EXPECT_EQ(roundToInt32(-2.6f), -3);
    // This is the largest float below 2^31; the next one up is 2^31 itself and must saturate.
    EXPECT_EQ(roundToInt32(2147483520.0f), 2147483520);
    EXPECT_EQ(roundToInt32(2147483648.0f), maxInt);
    EXPECT_EQ(roundToInt32(-2147483648.0f), minInt);
    EXPECT_EQ(roundToInt32(-2147483904.0f), minInt);
    EXPECT_EQ(roundToInt32(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(FixedPoint, TruncateToInt32) {
    EXPECT_EQ(truncateToInt32(2.9), 2);
    EXPECT_EQ(truncateToInt32(-2.9), -2);
    EXPECT_EQ(truncateToInt32(2147483647.9), maxInt);
    EXPECT_EQ(truncateToInt32(2147483648.0), maxInt);
    // Truncation drops the fraction, so this input still lands on the lowest integer.
    EXPECT_EQ(truncateToInt32(-2147483648.9), minInt);
    EXPECT_EQ(truncateToInt32(-1e300), minInt);
    EXPECT_EQ(truncateToInt32(std::numeric_limits<double>::infinity()), maxInt);
    EXPECT_EQ(truncateToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
} // namespace zt
