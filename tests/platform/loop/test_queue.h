#pragma once
// A call queue whose owner is the test's main thread: wake-ups are kept until the test runs them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/loop/call_queue.h"

namespace zt::test {

class TestQueue : public CallQueue {
public:
    TestQueue()
        : CallQueue(16, 1) {}
    std::atomic<bool> accepting{true};

    // Runs the calls of the next n wake-ups, waiting for them.
    void runWakeUps(int n) {
        for (int i = 0; i < n; ++i) {
            int32_t sequence;
            {
                std::unique_lock guard(lock_);
                arrived_.wait(guard, [this] { return !wakeUps_.empty(); });
                sequence = wakeUps_.front();
                wakeUps_.pop_front();
            }
            EXPECT_TRUE(runItem(sequence));
        }
    }
    // Waits up to the time for n wake-ups to be waiting, without running them.
    bool waitForWakeUps(std::size_t n, std::chrono::milliseconds limit) {
        std::unique_lock guard(lock_);
        return arrived_.wait_for(guard, limit, [&] { return wakeUps_.size() >= n; });
    }
    std::size_t pendingWakeUps() {
        std::lock_guard guard(lock_);
        return wakeUps_.size();
    }

protected:
    bool wake(int32_t sequence) override {
        if (!accepting) return false;
        {
            std::lock_guard guard(lock_);
            wakeUps_.push_back(sequence);
        }
        arrived_.notify_all();
        return true;
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<int32_t> wakeUps_;
};

} // namespace zt::test
