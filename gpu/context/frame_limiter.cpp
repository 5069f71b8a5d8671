/*
 * Derives a frame interval from a display rate, then the sleep before a present from that interval
 * and two clock readings.
 */
#include "gpu/context/frame_limiter.h"

#include "foundation/threads/thread.h"
#include "gpu/gpu_constants.h"

namespace zt {

namespace {

uint32_t systemNow() {
    return static_cast<uint32_t>(msSinceStart());
}

} // namespace

FrameClock& frameClock() {
    static FrameClock clock{systemNow, workerSleepMs};
    return clock;
}

uint32_t frameIntervalForRate(int32_t rate) {
    if (rate <= 0) rate = defaultRefreshRate;
    if (rate <= defaultRefreshRate) return slowDisplayFrameInterval;
    // At 144 Hz the whole division gives 6, so the interval is 5; at 1000 Hz the 0 is raised to 1.
    const int32_t interval = 1000 / rate - 1;
    return interval < 1 ? 1u : static_cast<uint32_t>(interval);
}

uint32_t frameLimiterDelay(uint32_t interval, uint32_t lastPresent, uint32_t now) {
    // Unsigned, so that a counter that wrapped still gives the true distance.
    const uint32_t elapsed = now - lastPresent;
    if (elapsed >= interval) return 0;
    // Cannot wrap, as elapsed is below interval here: 15 with 5 elapsed gives 9, with 14 elapsed
    // 0.
    return interval - elapsed - 1;
}

} // namespace zt
