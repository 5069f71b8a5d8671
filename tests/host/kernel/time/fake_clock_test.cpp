/*
 * Checks a clock that stands still until a test advances it, and the sleeps and timed waits that
 * run on it. A test starts a thread, waits until the clock has seen it block, then advances the
 * time or signals an object and joins the thread. That order matters: a thread that blocks after
 * the advance would count its time from the later moment. Destroying the clock brings back the
 * earlier time source and releases whatever still rests on it.
 */
#include "host/kernel/fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/kernel/errors.h"
#include "host/kernel/sync.h"
#include "host/kernel/thread.h"

namespace host {
namespace {

TEST(FakeClock, TimeMovesOnlyWhenAdvancedAndTheSourceComesBackAfterwards) {
    // A constant source gives the clock a known starting value of 5000. The earlier source is kept
    // and put back at the end.
    const MillisecondSource system = setMillisecondSource([] { return 5000u; });
    {
        FakeClock clock;
        EXPECT_EQ(clock.now(), 5000u);
        clock.advance(250);
        EXPECT_EQ(timeGetTime(), 5250u);
        EXPECT_EQ(clock.now(), 5250u);
    }
    EXPECT_EQ(timeGetTime(), 5000u);
    setMillisecondSource(system);
}

TEST(FakeClock, SleepReturnsOnceItsTimeHasCome) {
    FakeClock clock;
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        Sleep(10);
        woke = true;
    });
    // Without this the advances could pass before Sleep begins, and the sleeper would then wait
    // for time that does not come.
    ASSERT_TRUE(clock.waitForBlocks(1));
    // One millisecond short of the ten, so the sleeper has to stay asleep until the next advance.
    clock.advance(9);
    EXPECT_FALSE(woke);
    clock.advance(1);
    sleeper.join();
    EXPECT_TRUE(woke);
}

TEST(FakeClock, TimedWaitTimesOutOnTheClockAndWakesOnItsObject) {
    FakeClock clock;
    HANDLE event = CreateEventW(nullptr, true, false, nullptr);
    uint32_t timedOut = 0;
    std::thread waiter([&] { timedOut = WaitForSingleObject(event, 100); });
    ASSERT_TRUE(clock.waitForBlocks(1));
    clock.advance(100);
    waiter.join();
    EXPECT_EQ(timedOut, WAIT_TIMEOUT);

    uint32_t signalled = 0;
    std::thread second([&] { signalled = WaitForSingleObject(event, 100); });
    // Blocks are counted over the clock's whole life. The first wait's block is still in the
    // count, so the second wait makes it two.
    ASSERT_TRUE(clock.waitForBlocks(2));
    // The clock is not advanced here, so the wake-up has to come from the event.
    SetEvent(event);
    second.join();
    EXPECT_EQ(signalled, WAIT_OBJECT_0);
    EXPECT_EQ(clock.blockCount(), 2u);
    // Satisfied at once: no block.
    EXPECT_EQ(WaitForSingleObject(event, 100), WAIT_OBJECT_0);
    EXPECT_EQ(clock.blockCount(), 2u);
    CloseHandle(event);
}

TEST(FakeClock, WaitForSeveralTimesOutOnTheClockAndWakesOnAnyObject) {
    FakeClock clock;
    HANDLE stop = CreateEventW(nullptr, false, false, nullptr);
    HANDLE wake = CreateEventW(nullptr, false, false, nullptr);
    const HANDLE both[] = {stop, wake};
    std::atomic<uint32_t> result{0};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        result = WaitForMultipleObjects(2, both, false, 100);
        done = true;
    });
    ASSERT_TRUE(clock.waitForBlocks(1));
    clock.advance(99);
    EXPECT_FALSE(done);
    clock.advance(1);
    waiter.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);

    std::thread second([&] { result = WaitForMultipleObjects(2, both, false, 100); });
    ASSERT_TRUE(clock.waitForBlocks(2));
    // Half of the 100 ms passes first, which shows that an object can still end a wait that is
    // partly used up.
    clock.advance(50);
    SetEvent(wake);
    second.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
    CloseHandle(stop);
    CloseHandle(wake);
}

TEST(FakeClock, UninstallingReleasesSleepersAndWaiters) {
    HANDLE event = CreateEventW(nullptr, true, false, nullptr);
    uint32_t result = 0;
    // Declared outside the clock's scope so that the threads can be joined after the clock has
    // gone.
    std::thread sleeper;
    std::thread waiter;
    {
        FakeClock clock;
        sleeper = std::thread([] { Sleep(1000); });
        waiter = std::thread([&] { result = WaitForSingleObject(event, 1000); });
        // Both threads have to rest on the fake clock before it goes, or they would not be the
        // ones its removal releases.
        ASSERT_TRUE(clock.waitForBlocks(2));
    }
    sleeper.join();
    waiter.join();
    // A wait cut short by the clock's removal reports an ordinary time-out.
    EXPECT_EQ(result, WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(FakeClock, WaitsWithoutATimeOutAreNotAffected) {
    FakeClock clock;
    HANDLE mutex = CreateMutexW(nullptr, false, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    // A poll and an infinite wait have no time to reach, so neither counts as a block.
    EXPECT_EQ(clock.blockCount(), 0u);
    CloseHandle(mutex);
}

TEST(FakeClock, IdleOnceEveryThreadOfTheClockRestsOnItAgain) {
    FakeClock clock;
    HANDLE stop = CreateEventW(nullptr, false, false, nullptr);
    HANDLE wake = CreateEventW(nullptr, false, false, nullptr);
    const HANDLE events[] = {stop, wake};
    std::atomic<int> ticks{0};
    // A 100 ms ticker that an event can wake, and a sleeper of two 30 ms sleeps.
    std::thread ticker([&] {
        while (WaitForMultipleObjects(2, events, false, 100) != WAIT_OBJECT_0) ++ticks;
    });
    std::atomic<bool> sleeping{true};
    std::thread sleeper([&] {
        Sleep(30);
        Sleep(30);
        sleeping = false;
    });
    // Two blocks are expected at first, one for each thread. The sleeper's second sleep later
    // makes the third.
    ASSERT_TRUE(clock.waitUntilIdle(2));
    clock.advance(30);
    // The sleeper's first sleep is due: idle only once it sleeps again.
    ASSERT_TRUE(clock.waitUntilIdle(3));
    EXPECT_TRUE(sleeping);
    EXPECT_EQ(ticks, 0);
    // A woken wait has not come to rest until its thread waits again.
    for (int round = 1; round <= 20; ++round) {
        // Time stands still in this loop, so each tick comes from the event. Reading the exact
        // count is sound because waitUntilIdle returns after the ticker has counted and is waiting
        // again.
        SetEvent(wake);
        ASSERT_TRUE(clock.waitUntilIdle());
        ASSERT_EQ(ticks, round);
    }
    // This ends the second sleep. The ticker's current wait began at 30 ms on this clock and is
    // due at 130, so 60 brings no extra tick.
    clock.advance(30);
    // The sleeper has ended: it is not waited for.
    ASSERT_TRUE(clock.waitUntilIdle());
    sleeper.join();
    EXPECT_FALSE(sleeping);
    // Index 0 ends the ticker's loop without counting, which leaves the total at 20.
    SetEvent(stop);
    ticker.join();
    ASSERT_TRUE(clock.waitUntilIdle());
    EXPECT_EQ(ticks, 20);
    CloseHandle(stop);
    CloseHandle(wake);
}

} // namespace
} // namespace host
