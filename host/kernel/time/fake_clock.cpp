#include "host/kernel/fake_clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "host/kernel/thread.h"
#include "host/kernel/waitable.h"

namespace host {

namespace detail {

// The time is kept in 64 bits, so that deadlines never wrap; timeGetTime shows its low half.
struct FakeTime : std::enable_shared_from_this<FakeTime> {
    mutable std::mutex lock;
    // The time moved or the clock was uninstalled.
    std::condition_variable moved;
    // A sleep or timed wait began.
    mutable std::condition_variable blocked;
    uint64_t now = 0;
    uint64_t blocks = 0;
    bool ended = false;
    // The sleeps and timed waits under way: each one's deadline, what it waits on and its thread.
    struct Block {
        uint64_t id;
        uint64_t deadline;
        std::vector<WaitablePtr> objects;
        uint32_t thread;
    };
    std::vector<Block> pending;
    uint64_t nextBlockId = 1;
    // Grows whenever a block begins or ends, or a thread that blocked here ends.
    uint64_t changes = 0;
    // The threads that have blocked on the clock and not yet ended.
    std::vector<uint32_t> threads;
    // The objects a thread waits on with a time-out, told when the time moves.
    std::vector<WaitablePtr> waiters;

    bool reached(uint64_t deadline) {
        std::lock_guard guard(lock);
        return ended || now >= deadline;
    }
    // Under the lock; the block's id.
    uint64_t beginBlock(uint64_t deadline, std::vector<WaitablePtr> objects);
    void endBlock(uint64_t id) {
        std::lock_guard guard(lock);
        auto found = std::find_if(pending.begin(), pending.end(), [id](const Block& b) { return b.id == id; });
        if (found != pending.end()) pending.erase(found);
        ++changes;
        blocked.notify_all();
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
            std::lock_guard guard(object->lock);
            object->changed.notify_all();
        }
    }
};

namespace {

// Tells the clocks a thread blocked on that it has ended, when the thread ends.
struct ClockThread {
    uint32_t id = 0;
    std::vector<std::weak_ptr<FakeTime>> clocks;
    ~ClockThread() {
        for (const std::weak_ptr<FakeTime>& weak : clocks)
            if (const std::shared_ptr<FakeTime> time = weak.lock()) {
                std::lock_guard guard(time->lock);
                std::erase(time->threads, id);
                ++time->changes;
                time->blocked.notify_all();
            }
    }
};
thread_local ClockThread clockThread;

} // namespace

void noteThreadCreated(FakeTime& time, uint32_t thread) {
    std::lock_guard guard(time.lock);
    if (std::find(time.threads.begin(), time.threads.end(), thread) == time.threads.end())
        time.threads.push_back(thread);
    ++time.changes;
    time.blocked.notify_all();
}

void noteThreadEnded(FakeTime& time, uint32_t thread) {
    std::lock_guard guard(time.lock);
    std::erase(time.threads, thread);
    ++time.changes;
    time.blocked.notify_all();
}

uint64_t FakeTime::beginBlock(uint64_t deadline, std::vector<WaitablePtr> objects) {
    const uint32_t self = GetCurrentThreadId();
    if (clockThread.id != self ||
        std::none_of(clockThread.clocks.begin(), clockThread.clocks.end(),
                     [this](const std::weak_ptr<FakeTime>& weak) { return weak.lock().get() == this; })) {
        if (std::find(threads.begin(), threads.end(), self) == threads.end()) threads.push_back(self);
        clockThread.id = self;
        std::erase_if(clockThread.clocks, [](const std::weak_ptr<FakeTime>& weak) { return weak.expired(); });
        clockThread.clocks.push_back(weak_from_this());
    }
    ++blocks;
    ++changes;
    const uint64_t id = nextBlockId++;
    pending.push_back({id, deadline, std::move(objects), self});
    blocked.notify_all();
    return id;
}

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
    uint64_t id = 0;
    {
        std::unique_lock guard(time.lock);
        const uint64_t deadline = time.now + ms;
        id = time.beginBlock(deadline, {});
        time.moved.wait(guard, [&] { return time.ended || time.now >= deadline; });
    }
    time.endBlock(id);
}

bool waitOnFakeTime(FakeTime& time, const WaitablePtr& object, std::unique_lock<std::mutex>& guard, uint32_t ms,
                    const std::function<bool()>& take) {
    if (take()) return true;
    uint64_t deadline = 0;
    uint64_t id = 0;
    {
        std::lock_guard clockGuard(time.lock);
        deadline = time.now + ms;
        time.waiters.push_back(object);
        id = time.beginBlock(deadline, {object});
    }
    bool taken = false;
    while (!(taken = take()) && !time.reached(deadline)) object->changed.wait(guard);
    {
        std::lock_guard clockGuard(time.lock);
        auto found = std::find(time.waiters.begin(), time.waiters.end(), object);
        if (found != time.waiters.end()) time.waiters.erase(found);
    }
    time.endBlock(id);
    return taken;
}

uint64_t beginFakeWait(FakeTime& time, uint32_t ms, std::vector<WaitablePtr> objects, uint64_t& id) {
    std::lock_guard guard(time.lock);
    id = time.beginBlock(time.now + ms, std::move(objects));
    return time.now + ms;
}

void endFakeWait(FakeTime& time, uint64_t id) {
    time.endBlock(id);
}

bool fakeTimeReached(FakeTime& time, uint64_t deadline) {
    return time.reached(deadline);
}

} // namespace detail

FakeClock::FakeClock()
    : time_(std::make_shared<detail::FakeTime>()) {
    time_->now = timeGetTime();
    {
        std::lock_guard guard(detail::activeLock);
        detail::active = time_;
    }
    previous_ = setMillisecondSource(detail::fakeMilliseconds);
}

FakeClock::~FakeClock() {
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

bool FakeClock::waitUntilIdle(uint64_t blocks, uint32_t limitMs) const {
    using Block = detail::FakeTime::Block;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    const uint32_t self = GetCurrentThreadId();
    std::unique_lock guard(time_->lock);
    for (;;) {
        // Every thread of the clock but the caller blocked on it again, and none of it due.
        const bool resting =
            time_->blocks >= blocks && std::all_of(time_->threads.begin(), time_->threads.end(), [&](uint32_t thread) {
                return thread == self || std::any_of(time_->pending.begin(), time_->pending.end(), [&](const Block& b) {
                           return b.thread == thread && b.deadline > time_->now;
                       });
            });
        const uint64_t seen = time_->changes;
        if (resting) {
            // A wait whose object is ready is about to end. The objects' locks come before the
            // clock's, so they are looked at without it.
            const std::vector<Block> waits = time_->pending;
            guard.unlock();
            const bool ready = std::any_of(waits.begin(), waits.end(), [](const Block& b) {
                return std::any_of(b.objects.begin(), b.objects.end(), [&](const detail::WaitablePtr& object) {
                    return detail::wouldTake(*object, b.thread);
                });
            });
            guard.lock();
            if (!ready && time_->changes == seen) return true;
        }
        if (!time_->blocked.wait_until(guard, limit, [&] { return time_->changes != seen; })) return false;
    }
}

bool FakeClock::waitForBlocks(uint64_t count, uint32_t limitMs) const {
    std::unique_lock guard(time_->lock);
    return time_->blocked.wait_for(guard, std::chrono::milliseconds(limitMs), [&] { return time_->blocks >= count; });
}

} // namespace host
