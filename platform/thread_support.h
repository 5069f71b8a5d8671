#pragma once
// Stand-ins for the foundation's locks, event, main-thread test, millisecond clock and exception
// display, which this subsystem uses until they exist there; each has the shape the code here
// relies on.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>

namespace zt::standin {

using CriticalSection = std::recursive_mutex;
using Mutex = std::recursive_mutex;

// A manual-reset event.
class Event {
public:
    void set() {
        {
            std::lock_guard guard(lock_);
            signalled_ = true;
        }
        changed_.notify_all();
    }
    void reset() {
        std::lock_guard guard(lock_);
        signalled_ = false;
    }
    void wait() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return signalled_; });
    }
    // True when the event was signalled within the time.
    bool waitFor(uint32_t milliseconds) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return signalled_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

// Whether the caller runs on the thread that started the platform modules.
bool isMainThread();

// Milliseconds since an arbitrary start; a test may put a clock of its own in place (null
// restores the system's).
uint64_t tickCountMs();
void setTickCountSource(uint64_t (*source)());

// Reports an exception that the message loop caught and goes on.
void showException(std::exception_ptr error);

} // namespace zt::standin
