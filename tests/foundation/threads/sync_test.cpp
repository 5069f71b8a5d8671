/*
 * Checks locks, events and counters by making real threads contend for them, with joins and events
 * fixing the order so that the results don't hang on timing. Where a thread must end while holding
 * a lock, it is joined before the next attempt, because abandonment shows only once the owner is
 * gone. Locals are captured by reference, so each test joins its threads before it returns.
 */
#include "foundation/threads/sync.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

template <typename F> void onOtherThread(F f) {
    std::thread(f).join();
}

TEST(Mutex, OwnerEndingWithoutUnlockIsTakenWithTheAbandonedFlag) {
    auto mutex = makeRef<Mutex>();
    onOtherThread([&] { mutex->lock(); });
    // The flag is set by the next lock that succeeds, not by the owner's end, so it is still false
    // here.
    EXPECT_FALSE(mutex->abandoned());
    mutex->lock();
    EXPECT_TRUE(mutex->abandoned());
    mutex->unlock();
}

TEST(Mutex, FailedWaitIsAnAssertion) {
    EXPECT_ASSERTION(lockGlobalMutex(0), "mutex wait failed");
}

TEST(Event, WaitTimesOutUntilSetAndAfterReset) {
    auto event = makeRef<Event>();
    EXPECT_FALSE(event->wait(0));
    EXPECT_FALSE(event->wait(5));
    std::thread setter([&] { event->set(); });
    EXPECT_TRUE(event->wait(0xFFFFFFFF));
    setter.join();
    // The successful wait above did not use up the signal: the event stays set until it is reset.
    EXPECT_TRUE(event->wait(0));
    EXPECT_TRUE(event->reset());
    EXPECT_FALSE(event->wait(0));
}

TEST(ThreadLock, FailsWhileHeldThenReportsAbandonedForEver) {
    auto lock = makeRef<ThreadLock>();
    auto held = makeRef<Event>();
    auto finish = makeRef<Event>();
    std::thread holder([&] {
        EXPECT_TRUE(lock->acquire());
        held->set();
        finish->wait(0xFFFFFFFF);
    });
    held->wait(0xFFFFFFFF);
    bool abandoned = true;
    EXPECT_FALSE(lock->tryAcquire(0, abandoned));
    EXPECT_FALSE(abandoned);
    finish->set();
    holder.join();
    EXPECT_FALSE(lock->tryAcquire(0, abandoned));
    EXPECT_TRUE(abandoned);
    abandoned = false;
    // Even an endless timeout returns failure instead of blocking, since an abandoned lock is not
    // handed out again.
    EXPECT_FALSE(lock->tryAcquire(0xFFFFFFFF, abandoned));
    EXPECT_TRUE(abandoned);
}

TEST(ThreadLock, FreeLockIsAcquiredAndReleased) {
    auto lock = makeRef<ThreadLock>();
    bool abandoned = true;
    EXPECT_TRUE(lock->tryAcquire(0, abandoned));
    EXPECT_FALSE(abandoned);
    EXPECT_TRUE(lock->release());
    EXPECT_FALSE(lock->release());
}

TEST(CriticalSection, ExcludesOtherThreadsAcrossNesting) {
    auto section = makeRef<CriticalSection>();
    int shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                CriticalSectionGuard outer(*section);
                // The second entry by the same thread must not block. shared is a plain int, so
                // lost updates would leave it under 4 * 1000.
                CriticalSectionGuard inner(*section);
                shared = shared + 1;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared, 4000);
}

TEST(AtomicCounter, CountsEveryIncrementOfSeveralThreads) {
    auto counter = makeRef<AtomicCounter>(10);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) counter->increment();
        });
    for (auto& t : threads) t.join();
    // increment returns the new value: 10 + 4 * 1000 + 1.
    EXPECT_EQ(counter->increment(), 4011);
}

TEST(GlobalMutex, IsRegisteredAndAnAbandonedOneCountsAsTaken) {
    const int32_t before = globalMutexCount();
    GlobalMutex mutex = 0;
    createGlobalMutex(mutex);
    EXPECT_NE(mutex, 0);
    EXPECT_EQ(globalMutexCount(), before + 1);
    onOtherThread([&] { lockGlobalMutex(mutex); });
    lockGlobalMutex(mutex);
    unlockGlobalMutex(mutex);
}

TEST(CompareExchangePointer, SwapsOnlyWhenTheComparandMatches) {
    int a = 0, b = 0;
    void* slot = &a;
    // The last argument is the comparand. &b is not in the slot, so nothing is stored, and the old
    // value comes back either way.
    EXPECT_EQ(compareExchangePointer(&slot, &b, &b), &a);
    EXPECT_EQ(slot, &a);
    EXPECT_EQ(compareExchangePointer(&slot, &b, &a), &a);
    EXPECT_EQ(slot, &b);
}

} // namespace
} // namespace zt
