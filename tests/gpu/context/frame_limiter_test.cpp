/*
 * Checks the frame limiter's arithmetic, which takes the times as arguments and so needs no clock.
 */
#include "gpu/context/frame_limiter.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(FrameLimiter, TheIntervalFollowsTheRefreshRate) {
    const struct {
        int32_t rate;
        uint32_t interval;
    } cases[] = {{0, 15}, {-3, 15}, {1, 15}, {60, 15}, {75, 12}, {120, 7}, {144, 5}, {500, 1}, {2000, 1}};
    // Positive rates fit 1000 / rate - 1 in whole numbers, held between 1 and 15: 144 gives 6 - 1
    // = 5.
    for (const auto& c : cases) EXPECT_EQ(frameIntervalForRate(c.rate), c.interval) << c.rate;
}

TEST(FrameLimiter, APresentInsideTheIntervalWaitsForItsRest) {
    // 3 of the 15 have passed and the last one is not waited for: 15 - 1 - 3 = 11.
    EXPECT_EQ(frameLimiterDelay(15, 1000, 1003), 11u);
    EXPECT_EQ(frameLimiterDelay(15, 1000, 1014), 0u);
    EXPECT_EQ(frameLimiterDelay(15, 1000, 1015), 0u);
    EXPECT_EQ(frameLimiterDelay(15, 1000, 5000), 0u);
    // Across the counter's wrap.
    EXPECT_EQ(frameLimiterDelay(15, 0xFFFFFFFEu, 1), 11u);
}

} // namespace
} // namespace zt
