#pragma once
// The objects behind the waitable handles of sync.h and thread.h, and the handle table they
// share. Internal to the kernel service.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "host/kernel/files.h"

namespace host::detail {

struct Waitable {
    enum class Kind { mutex, event, thread };
    explicit Waitable(Kind k)
        : kind(k) {}

    const Kind kind;
    std::mutex lock;
    std::condition_variable changed;
    // Mutex: the owning thread's id (0 when free), its nesting depth, and whether the last
    // owner ended while holding it.
    uint32_t owner = 0;
    uint32_t depth = 0;
    bool abandoned = false;
    // Event: signalled; thread: ended.
    bool signalled = false;
    bool manualReset = true;
    // Thread: its id, its exit code once ended, and the start gate of a thread created suspended.
    uint32_t threadId = 0;
    uint32_t exitCode = 0;
    bool gateOpen = true;
};

using WaitablePtr = std::shared_ptr<Waitable>;

HANDLE addHandle(WaitablePtr object);
// Null for a handle that is not open or of another kind.
WaitablePtr findHandle(HANDLE handle, Waitable::Kind kind);

// Called as a thread ends: every mutex it still owns becomes abandoned and free.
void abandonOwnedMutexes();

// The installed test clock (host/kernel/fake_clock.h), or null.
struct FakeTime;
std::shared_ptr<FakeTime> activeFakeTime();
// Sleeps until ms have passed on the test clock.
void sleepOnFakeTime(FakeTime& time, uint32_t ms);
// Waits on object->changed (guard holds object->lock) until take succeeds or ms have passed on
// the test clock; false on time-out.
bool waitOnFakeTime(FakeTime& time, const WaitablePtr& object, std::unique_lock<std::mutex>& guard, uint32_t ms,
                    const std::function<bool()>& take);
// For waits on several objects: counts a block on the test clock and gives its deadline; then
// whether the clock has reached it (or was uninstalled); endFakeWait when the wait returns.
// The wait's id comes back in id.
uint64_t beginFakeWait(FakeTime& time, uint32_t ms, std::vector<WaitablePtr> objects, uint64_t& id);
bool fakeTimeReached(FakeTime& time, uint64_t deadline);
void endFakeWait(FakeTime& time, uint64_t id);
// A thread made while the clock is installed is one of the clock's until it ends: the clock
// waits for it to block before it counts as idle.
void noteThreadCreated(FakeTime& time, uint32_t thread);
void noteThreadEnded(FakeTime& time, uint32_t thread);
// Whether a wait of the thread would take the object now, without taking it; takes its lock.
bool wouldTake(Waitable& object, uint32_t thread);

// Called after any object's state changed (with or without its lock held) and after the test
// clock moved: wakes the waits on several objects, which cannot sleep on one object's
// condition variable.
void noteWaitableChange();

} // namespace host::detail
