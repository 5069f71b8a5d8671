/*
 * Checks when a TimerThread calls its start and tick callbacks, on a fake clock so that no real
 * time has to pass. Both callbacks get the same Counts through a void pointer and bump atomics, so
 * the test can read them while the timer's own thread runs. After a step that should cause a call,
 * the test waits for that thread to block on the clock again before it reads the count.
 */
#include "media/audio/output/timer_thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "host/kernel/fake_clock.h"

namespace zt {
namespace {

struct Counts {
    std::atomic<int> starts{0};
    std::atomic<int> ticks{0};
    static void start(void* self) { ++static_cast<Counts*>(self)->starts; }
    static void tick(void* self) { ++static_cast<Counts*>(self)->ticks; }
};

TEST(TimerThread, StartsOnResumeThenTicksEvery100MsOrWhenWoken) {
    host::FakeClock clock;
    Counts counts;
    {
        TimerThread timer(Counts::start, Counts::tick, &counts);
        EXPECT_EQ(counts.starts, 0);
        timer.resume();
        ASSERT_TRUE(clock.waitForBlocks(1));
        EXPECT_EQ(counts.starts, 1);
        clock.advance(99);
        EXPECT_EQ(counts.ticks, 0);
        clock.advance(1);
        ASSERT_TRUE(clock.waitForBlocks(2));
        EXPECT_EQ(counts.ticks, 1);
        // A wake ticks at once: the clock still stands at 100 ms here.
        timer.wake();
        ASSERT_TRUE(clock.waitForBlocks(3));
        EXPECT_EQ(counts.ticks, 2);
    }
    // Destroyed: no tick after it, however far the clock moves.
    clock.advance(1000);
    EXPECT_EQ(counts.ticks, 2);
    EXPECT_EQ(counts.starts, 1);
}

TEST(TimerThread, DestroyedBeforeResumeRunsNoCallback) {
    Counts counts;
    { TimerThread timer(Counts::start, Counts::tick, &counts); }
    EXPECT_EQ(counts.starts, 0);
    EXPECT_EQ(counts.ticks, 0);
}

} // namespace
} // namespace zt
