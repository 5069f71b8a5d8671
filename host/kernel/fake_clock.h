#pragma once
// A clock for tests. While one is installed, timeGetTime reads its time, and Sleep and the
// time-outs of WaitForSingleObject run on it: a sleeper returns, and a timed wait gives up, only
// once the test has advanced the clock far enough. Waits without a time-out (INFINITE) and polls
// (0) are not affected, and Sleep(0) still yields, so code that waits for real events works as
// before. Timed code then runs without waiting for real time.
#include <cstdint>
#include <memory>

#include "host/kernel/time.h"

namespace host {

namespace detail {
struct FakeTime;
}

class FakeClock {
public:
    // Installs the clock (one at a time), starting at the current reading of timeGetTime.
    FakeClock();
    // Puts the previous millisecond source back; threads still sleeping or waiting on the clock
    // return as if their time had come.
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    uint32_t now() const;
    // Moves the time on and wakes every sleep and timed wait whose time has come.
    void advance(uint32_t ms);
    // How many sleeps and timed waits have begun on the clock (a wait that is satisfied at once
    // does not count): a test knows that a thread has reached its next sleep when this grows.
    uint64_t blockCount() const;
    // Waits until blockCount reaches count. It gives up after limitMs of real time (false), so
    // that a broken test fails instead of hanging.
    bool waitForBlocks(uint64_t count, uint32_t limitMs = 10000) const;
    // Waits until every thread that has blocked on the clock and is still alive, the caller
    // aside, has blocked on it again with nothing due and no object of its wait ready, and
    // blockCount has reached `blocks`: everything that runs on the clock has come to rest. A
    // thread that has not blocked on the clock yet is not waited for; `blocks` covers it. Gives
    // up as waitForBlocks.
    bool waitUntilIdle(uint64_t blocks = 0, uint32_t limitMs = 10000) const;

private:
    std::shared_ptr<detail::FakeTime> time_;
    MillisecondSource previous_;
};

} // namespace host
