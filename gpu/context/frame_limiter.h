#pragma once
// The frame limiter of a render context: presents are held at least one frame interval apart by
// sleeping on the painting thread before the present. The clock and the sleep go through a seam
// so that tests run it on a fake clock.
#include <cstdint>

namespace zt {

struct FrameClock {
    // Milliseconds since the program started.
    uint32_t (*now)() = nullptr;
    void (*sleep)(uint32_t ms) = nullptr;
};

// The system clock and workerSleepMs, unless a test set another.
FrameClock& frameClock();

// The interval for a display refresh rate in hertz: 15 ms up to 60 Hz (and for rates the system
// does not know, 0 or less), else one frame less a millisecond, at least 1 ms.
uint32_t frameIntervalForRate(int32_t rate);

// How long to sleep before presenting now, lastPresent milliseconds after program start: the
// rest of the interval less a millisecond, so that the present itself falls inside it.
uint32_t frameLimiterDelay(uint32_t interval, uint32_t lastPresent, uint32_t now);

} // namespace zt
