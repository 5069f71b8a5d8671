/*
 * Runs sleeps and timed waits on a 64-bit counter that moves only through advance. The constructor
 * publishes the shared state in `active` and routes timeGetTime to fakeMilliseconds. Each blocking
 * call fixes a deadline and counts itself in `blocks`. Advancing or destroying the clock changes
 * the state under its lock, then wakes sleepers through `moved` and timed waits through their own
 * objects. A waiter takes its object's lock before the clock's, so the clock's lock must never be
 * held while an object's is taken.
 */
#include "host/kernel/fake_clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "host/kernel/waitable.h"

namespace host {

namespace detail {

// The time is kept in 64 bits, so that deadlines never wrap; timeGetTime shows its low half.
struct FakeTime {
    mutable std::mutex lock;
    // The time moved or the clock was uninstalled.
    std::condition_variable moved;
    // A sleep or timed wait began.
    mutable std::condition_variable blocked;
    // At 0xFFFFFFF0, a 0x20 ms wait ends at 0x100000010, still the larger number; the low half
    // shown then reads 0x10.
    uint64_t now = 0;
    uint64_t blocks = 0;
    bool ended = false;
    // The objects a thread waits on with a time-out, told when the time moves.
    std::vector<WaitablePtr> waiters;

    bool reached(uint64_t deadline) {
        // Takes the lock itself, so a caller already holding it would deadlock.
        std::lock_guard guard(lock);
        return ended || now >= deadline;
    }
    // Wakes the timed waits. Their locks are taken after this clock's lock is left: a waiter
    // holds its object's lock while it asks the clock.
    void wakeWaiters() {
        std::vector<WaitablePtr> objects;
        {
            std::lock_guard guard(lock);
            objects = waiters;
        }
        for (const WaitablePtr& object : objects) {
            // Taking the object's lock before notifying closes a gap: a waiter that has just found
            // its deadline not reached keeps that lock until it is inside wait, so it cannot miss
            // this call.
            std::lock_guard guard(object->lock);
            object->changed.notify_all();
        }
    }
};

namespace {

std::mutex activeLock;
std::shared_ptr<FakeTime> active;

uint32_t fakeMilliseconds() {
    const std::shared_ptr<FakeTime> time = activeFakeTime();
    if (!time) return 0;
    std::lock_guard guard(time->lock);
    return static_cast<uint32_t>(time->now);
}

} // namespace

std::shared_ptr<FakeTime> activeFakeTime() {
    std::lock_guard guard(activeLock);
    return active;
}

void sleepOnFakeTime(FakeTime& time, uint32_t ms) {
    std::unique_lock guard(time.lock);
    // Deadline and block count change under one lock, so a test that has seen the count grow can
    // advance at once. A 50 ms sleep begun at 1000 stays asleep at 1030 and returns at 1050.
    const uint64_t deadline = time.now + ms;
    ++time.blocks;
    time.blocked.notify_all();
    time.moved.wait(guard, [&] { return time.ended || time.now >= deadline; });
}

bool waitOnFakeTime(FakeTime& time, const WaitablePtr& object, std::unique_lock<std::mutex>& guard, uint32_t ms,
                    const std::function<bool()>& take) {
    // The caller holds the object's lock through guard. An object that is ready at once is neither
    // counted nor registered.
    if (take()) return true;
    uint64_t deadline = 0;
    {
        std::lock_guard clockGuard(time.lock);
        deadline = time.now + ms;
        time.waiters.push_back(object);
        ++time.blocks;
        time.blocked.notify_all();
    }
    bool taken = false;
    while (!(taken = take()) && !time.reached(deadline)) object->changed.wait(guard);
    std::lock_guard clockGuard(time.lock);
    // Several threads may wait on one object, each with its own entry, so just one is erased.
    auto found = std::find(time.waiters.begin(), time.waiters.end(), object);
    if (found != time.waiters.end()) time.waiters.erase(found);
    return taken;
}

// Enters nothing in `waiters`, so wakeWaiters does not reach such a wait; its deadline is tested
// with fakeTimeReached.
uint64_t beginFakeWait(FakeTime& time, uint32_t ms) {
    std::lock_guard guard(time.lock);
    ++time.blocks;
    time.blocked.notify_all();
    return time.now + ms;
}

bool fakeTimeReached(FakeTime& time, uint64_t deadline) {
    return time.reached(deadline);
}

} // namespace detail

FakeClock::FakeClock()
    : time_(std::make_shared<detail::FakeTime>()) {
    // Read before the source is replaced; afterwards timeGetTime would return this clock's own
    // zero.
    time_->now = timeGetTime();
    {
        std::lock_guard guard(detail::activeLock);
        detail::active = time_;
    }
    previous_ = setMillisecondSource(detail::fakeMilliseconds);
}

FakeClock::~FakeClock() {
    // The source goes back first: with `active` empty, fakeMilliseconds would answer 0.
    setMillisecondSource(previous_);
    {
        std::lock_guard guard(detail::activeLock);
        detail::active.reset();
    }
    {
        std::lock_guard guard(time_->lock);
        time_->ended = true;
    }
    time_->moved.notify_all();
    time_->wakeWaiters();
    detail::noteWaitableChange();
}

uint32_t FakeClock::now() const {
    std::lock_guard guard(time_->lock);
    return static_cast<uint32_t>(time_->now);
}

void FakeClock::advance(uint32_t ms) {
    {
        std::lock_guard guard(time_->lock);
        time_->now += ms;
    }
    time_->moved.notify_all();
    time_->wakeWaiters();
    detail::noteWaitableChange();
}

uint64_t FakeClock::blockCount() const {
    std::lock_guard guard(time_->lock);
    return time_->blocks;
}

// count is the total since this clock was made, not a number of further blocks.
bool FakeClock::waitForBlocks(uint64_t count, uint32_t limitMs) const {
    std::unique_lock guard(time_->lock);
    return time_->blocked.wait_for(guard, std::chrono::milliseconds(limitMs), [&] { return time_->blocks >= count; });
}

} // namespace host
