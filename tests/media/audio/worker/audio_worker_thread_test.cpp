#include "media/audio/worker/audio_worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "foundation/threads/clock.h"
#include "host/kernel/fake_clock.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// An instance whose sound has drained once the clock has passed drainedAt; it records when the
// worker gave it back.
class DrainingInstance : public RetirableInstance {
public:
    explicit DrainingInstance(int64_t drainedAt)
        : drainedAt_(drainedAt) {}
    bool isRetired() override { return tickCountMs() > drainedAt_; }
    void removeFromVoice() override {
        removedAt = tickCountMs();
        ++removals;
    }
    std::atomic<int64_t> removedAt{-1};
    std::atomic<int> removals{0};

private:
    int64_t drainedAt_;
};

void countCall(void* data, RefCountedObject*, uint32_t, RefCountedObject*) {
    ++*static_cast<std::atomic<int>*>(data);
}

// Each test drives a worker of its own on a fake clock: every 10 ms poll and 100 ms idle wait of
// the worker is one block of the clock, so the test knows where the worker stands. A test ends
// with the worker waiting for its event, which the stop sets: a poll would wait for the clock.
class AudioWorker : public ::testing::Test {
protected:
    void SetUp() override {
        worker = AudioWorkerThread::create();
        // The worker has found nothing to do and waits for its event.
        ASSERT_TRUE(clock.waitForBlocks(++blocks));
    }
    // Lets the clock move on and waits until the worker has made its next pass.
    void advance(uint32_t ms) {
        clock.advance(ms);
        ASSERT_TRUE(clock.waitForBlocks(++blocks));
    }
    host::FakeClock clock;
    uint64_t blocks = 0;
    Ref<AudioWorkerThread> worker;
};

TEST_F(AudioWorker, GivesAnInstanceBackOnTheFirstPassAfterItHasDrained) {
    const int64_t start = tickCountMs();
    DrainingInstance instance(start + 25);
    retireInstance(*worker, &instance);
    // The first pass finds it draining and polls again after 10 ms.
    ASSERT_TRUE(clock.waitForBlocks(++blocks));
    advance(10);
    advance(10);
    EXPECT_EQ(instance.removals, 0);
    advance(10);
    EXPECT_EQ(instance.removals, 1);
    EXPECT_EQ(instance.removedAt, start + 30);
    // With nothing left to drain the worker waits for its event again, and gives nothing back twice.
    advance(100);
    EXPECT_EQ(instance.removals, 1);
}

TEST_F(AudioWorker, InstancesDrainEachInItsOwnTime) {
    const int64_t start = tickCountMs();
    DrainingInstance late(start + 15);
    DrainingInstance early(start + 5);
    retireInstance(*worker, &late);
    retireInstance(*worker, &early);
    ASSERT_TRUE(clock.waitForBlocks(++blocks));
    advance(10);
    EXPECT_EQ(early.removedAt, start + 10);
    EXPECT_EQ(late.removals, 0);
    advance(10);
    EXPECT_EQ(late.removedAt, start + 20);
    // The last poll; then the worker waits for its event.
    advance(10);
}

TEST_F(AudioWorker, TheStopMessageEndsThePassBeforeAQueuedRetirement) {
    std::atomic<int> stops{0};
    std::atomic<int> retirements{0};
    // The worker's own handler leaves the messages unhandled, so the registry's handlers see them.
    worker->queue().addHandler(audioWorkerStopMessage, {countCall, &stops});
    worker->queue().addHandler(audioWorkerRetireMessage, {countCall, &retirements});
    DrainingInstance instance(0);
    worker->queue().post(audioWorkerStopMessage, nullptr);
    retireInstance(*worker, &instance);
    ASSERT_TRUE(worker->waitFor(1000));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(retirements, 0);
    EXPECT_EQ(instance.removals, 0);
}

} // namespace
} // namespace zt::test
