/*
 * Drives a worker object through its states, locking, offered work, process-wide count and list
 * result, using a test worker whose method is a lambda given to start. The running thread holds
 * its own reference to the worker, so either side may drop the last one, and the end of the method
 * is not yet the teardown. Tests therefore wait for the method's end, the tornDown event or the
 * running count, according to what they check next.
 */
#include "foundation/threads/worker_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

constexpr uint32_t forever = 0xFFFFFFFF;

// Counts its teardowns, so a test can see that an object was freed.
class Tracked : public RefCountedObject {
public:
    explicit Tracked(std::atomic<int>& freed)
        : freed_(freed) {}

protected:
    void teardown() override {
        ++freed_;
        RefCountedObject::teardown();
    }

private:
    // A reference, so the counter must live until the last Tracked is torn down.
    std::atomic<int>& freed_;
};

// A worker whose method is chosen per test; it takes submitted work while it has no thread and
// signals when it is torn down.
class TestWorker : public KeyedListWorker {
public:
    Ref<Event> tornDown = makeRef<Event>();
    int32_t stateSeenByMethod = -1;
    int runOnceCalls = 0;
    intptr_t submitted = 0;
    RefCountedObject* submittedObject = nullptr;

    // Takes over the caller's reference to object and frees the one kept from the call before.
    bool submit(intptr_t value, RefCountedObject* object) override {
        submitted = value;
        RefCountedObject::free(std::exchange(submittedObject, object));
        return true;
    }
    void runOnce() override { ++runOnceCalls; }

protected:
    // tornDown is set before the base teardown, while the member still exists. A waiter can thus
    // wake before the teardown is complete, so tests that check the running count also wait with
    // waitForWorkers.
    void teardown() override {
        RefCountedObject::free(std::exchange(submittedObject, nullptr));
        tornDown->set();
        KeyedListWorker::teardown();
    }
};

TEST(WorkerLock, NestedLockingHoldsTheMutexOnceAndFreesItAtTheLastUnlock) {
    auto worker = makeRef<TestWorker>();
    worker->lock();
    worker->lock();
    worker->lock();
    worker->unlock();
    worker->unlock();
    worker->unlock();
    bool took = false;
    // Another thread is needed, as the owner could lock again anyway. Were the mutex still held,
    // the join would never return.
    std::thread([&] {
        worker->lock();
        took = true;
        worker->unlock();
    }).join();
    EXPECT_TRUE(took);
}

TEST(WorkerObject, WaitUntilStartedReturnsHoldingTheLockOnceTheThreadHasIt) {
    auto worker = makeRef<TestWorker>();
    TestWorker* w = worker.get();
    // The final true makes the method run with the lock held. yieldLock lets this thread in, and
    // waitUntilStarted returns holding the lock, so the checks below see running and not finished.
    // The unlock after them lets the method take the lock back and end.
    ASSERT_TRUE(worker->start(
        [w] {
            w->stateSeenByMethod = w->runState();
            // Runs holding the lock; lets the owner in once.
            w->yieldLock();
        },
        true));
    worker->waitUntilStarted();
    EXPECT_EQ(worker->runState(), WorkerObject::running);
    EXPECT_EQ(worker->stateSeenByMethod, WorkerObject::running);
    worker->unlock();
    worker->waitUntilFinished();
    EXPECT_EQ(worker->runState(), WorkerObject::finished);
    EXPECT_FALSE(worker->start([] {}, false));
}

TEST(WorkerObject, MethodThatThrowsIsLoggedAndStillFinishes) {
    std::u16string logged;
    static std::u16string* sink = nullptr;
    sink = &logged;
    LogTextHook previous = std::exchange(logTextHook, [](const String& text) { *sink += text; });
    auto worker = makeRef<TestWorker>();
    ASSERT_TRUE(worker->start([] { throw std::runtime_error("job broke"); }, false));
    worker->waitUntilFinished();
    logTextHook = previous;
    EXPECT_EQ(worker->runState(), WorkerObject::finished);
    EXPECT_NE(logged.find(u"job broke"), std::u16string::npos);
}

TEST(WorkerObject, OfferWhenIdleGoesToSubmitOnlyWithoutAThread) {
    std::atomic<int> freed{0};
    auto worker = makeRef<TestWorker>();
    EXPECT_TRUE(worker->offerWhenIdle(7, new Tracked(freed)));
    EXPECT_EQ(worker->submitted, 7);
    EXPECT_EQ(freed, 0);
    ASSERT_TRUE(worker->start([] {}, false));
    // Having a thread is what counts, even if its method has already ended. The refused object is
    // freed by the call, so the caller must not free it.
    EXPECT_FALSE(worker->offerWhenIdle(8, new Tracked(freed)));
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(worker->submitted, 7);
    worker->waitUntilFinished();
}

TEST(WorkerObject, CallOnceLockedRunsOnce) {
    auto worker = makeRef<TestWorker>();
    callOnceLocked(worker.get());
    // The first call set flag, so this one skips runOnce.
    callOnceLocked(worker.get());
    EXPECT_EQ(worker->runOnceCalls, 1);
    EXPECT_TRUE(worker->flag());
}

TEST(WorkerObject, StartWithoutAMethodIsAnAssertion) {
    auto worker = makeRef<TestWorker>();
    EXPECT_ASSERTION(worker->start(nullptr, false), "without a method");
    EXPECT_EQ(worker->runState(), WorkerObject::notStarted);
}

TEST(WorkerObject, RunningCountLastsUntilTeardownAndWaitGivesUpAfterItsTime) {
    // A worker of an earlier test may still be dropping its thread's reference: settle first.
    const int32_t before = waitForWorkers(forever);
    auto worker = makeRef<TestWorker>();
    ASSERT_TRUE(worker->start([] {}, false));
    worker->waitUntilFinished();
    // Finished but still counted, because this test holds a reference: the count drops at
    // teardown.
    EXPECT_EQ(runningWorkerCount(), before + 1);
    EXPECT_EQ(waitForWorkers(0), before + 1);
    worker.reset();
    // The thread may hold the last reference for a moment after it finished.
    EXPECT_EQ(waitForWorkers(forever), before);
}

TEST(WorkerObject, OwnerDroppingFirstLetsTheObjectBeTornDownOnItsThread) {
    const int32_t before = runningWorkerCount();
    auto go = makeRef<Event>();
    auto* worker = new TestWorker;
    // Taken before free, after which the worker must not be touched from here.
    Ref<Event> tornDown = worker->tornDown;
    Event* gate = go.get();
    ASSERT_TRUE(worker->start([gate] { gate->wait(forever); }, false));
    worker->free();
    EXPECT_FALSE(tornDown->wait(0));
    go->set();
    EXPECT_TRUE(tornDown->wait(forever));
    EXPECT_EQ(waitForWorkers(forever), before);
}

TEST(KeyedListWorker, SetResultTakesTheEntriesAndReleasesTheOldValues) {
    std::atomic<int> freed{0};
    auto worker = makeRef<TestWorker>();
    EXPECT_EQ(worker->result(), nullptr);
    auto list = makeRef<KeyedList>();
    list->add(u"a", new Tracked(freed));
    list->add(u"b", new Tracked(freed));
    worker->setResult(*list);
    // Clearing the list leaves the worker's result as the only holder, so freed follows the
    // worker: 2 when a and b give way to c, 3 when the worker goes.
    list->clear();
    ASSERT_NE(worker->result(), nullptr);
    EXPECT_EQ(worker->result()->count(), 2);
    EXPECT_EQ(worker->result()->keyAt(1), u"b");
    list->add(u"c", new Tracked(freed));
    worker->setResult(*list);
    list->clear();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(worker->result()->count(), 1);
    worker.reset();
    EXPECT_EQ(freed, 3);
}

TEST(KeyedListWorker, RequestAndWaitSubmitsThenWaitsForTheEnd) {
    auto worker = makeRef<TestWorker>();
    ASSERT_TRUE(worker->start([] {}, false));
    // Unlike offerWhenIdle, this submits although the worker has a thread.
    worker->requestAndWait(5, nullptr);
    EXPECT_EQ(worker->submitted, 5);
    EXPECT_EQ(worker->runState(), WorkerObject::finished);
}

// Closing the process cannot be undone, so this runs in a child process.
TEST(WorkerObjectClosing, RefusedWorkerStillFinishesAndLeavesTheCountAsItWas) {
    // After closing, start still returns true but the method never runs, so ran stays false and
    // the state is already finished when waitUntilStarted returns. That call leaves the lock held
    // even then, hence the unlock before waitUntilFinished. The worker is torn down as usual and
    // the count returns to before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            waitForWorkerThreads(1000);
            const int32_t before = runningWorkerCount();
            bool ran = false;
            auto* worker = new TestWorker;
            Ref<Event> tornDown = worker->tornDown;
            bool started = worker->start([&ran] { ran = true; }, true);
            worker->waitUntilStarted();
            bool finished = worker->runState() == WorkerObject::finished;
            worker->unlock();
            worker->waitUntilFinished();
            worker->free();
            bool freed = tornDown->wait(forever);
            bool counted = waitForWorkers(forever) == before;
            std::_Exit(started && finished && freed && counted && !ran ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zt
