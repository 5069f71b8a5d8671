/*
 * Runs real threads through start, normal end, failure, teardown and refusal once the process's
 * worker threads are closed. The tests steer a thread whose body signals one event on entry and
 * then waits on another, so a test knows when the body is running and decides when it ends. Logged
 * text is captured through a process-wide hook. The closing tests run in child processes that
 * report through their exit code.
 */
#include "foundation/threads/thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "foundation/logging/logging.h"
#include "host/kernel/thread.h"

namespace zt {
namespace {

constexpr uint32_t forever = 0xFFFFFFFF;

// Runs until released or asked to stop; can be told to throw instead.
class GatedThread : public Thread {
public:
    GatedThread()
        : Thread(u"gated") {}
    Ref<Event> entered = makeRef<Event>();
    Ref<Event> release = makeRef<Event>();
    // Read on the new thread without a lock, so set it before start.
    const char* failure = nullptr;

protected:
    void execute() override {
        entered->set();
        if (failure) throw std::runtime_error(failure);
        release->wait(forever);
    }
    // Teardown relies on this: execute waits without a timeout, so a stop request that did not set
    // release would leave it blocked.
    void requestStop() override {
        Thread::requestStop();
        release->set();
    }
};

// Collects what is logged through the hook while it lives.
class LogCapture {
public:
    // The text is static and shared by all captures, so it is emptied here to drop what an earlier
    // test logged. Two captures must not live at once.
    LogCapture()
        : previous_(std::exchange(logTextHook, &LogCapture::collect)) {
        lines().clear();
    }
    ~LogCapture() { logTextHook = previous_; }
    static std::u16string& lines() {
        static std::u16string text;
        return text;
    }

private:
    static void collect(const String& text) { lines() += text + u"\n"; }
    LogTextHook previous_;
};

TEST(Thread, RunsThroughItsStatesAndStartsAgainOnceEnded) {
    auto thread = makeRef<GatedThread>();
    EXPECT_FALSE(thread->isRunning());
    EXPECT_TRUE(thread->waitFor(0));
    ASSERT_TRUE(thread->start());
    ASSERT_TRUE(thread->entered->wait(forever));
    EXPECT_TRUE(thread->isRunning());
    EXPECT_FALSE(thread->waitFor(0));
    EXPECT_FALSE(thread->start());
    EXPECT_EQ(thread->exitCode(), host::STILL_ACTIVE);
    thread->release->set();
    EXPECT_TRUE(thread->waitFor(forever));
    EXPECT_FALSE(thread->isRunning());
    EXPECT_TRUE(thread->waitFor(0));
    // The exit code is read only after the system handle is signalled, as until then it may still
    // be STILL_ACTIVE.
    EXPECT_EQ(host::WaitForSingleObject(thread->handle(), forever), host::WAIT_OBJECT_0);
    EXPECT_EQ(thread->exitCode(), 0u);

    // Both events stay set after a wait. Left set, entered would answer for the first run and
    // release would let the second run end at once.
    thread->entered->reset();
    thread->release->reset();
    const uint32_t firstId = thread->threadId();
    ASSERT_TRUE(thread->start());
    EXPECT_TRUE(thread->entered->wait(forever));
    EXPECT_NE(thread->threadId(), firstId);
    EXPECT_FALSE(thread->stopRequested());
}

TEST(Thread, ExceptionInExecuteIsLoggedAndEndsWithCodeOne) {
    LogCapture log;
    auto thread = makeRef<GatedThread>();
    thread->failure = "broken job";
    ASSERT_TRUE(thread->start());
    EXPECT_TRUE(thread->waitFor(forever));
    EXPECT_EQ(host::WaitForSingleObject(thread->handle(), forever), host::WAIT_OBJECT_0);
    EXPECT_EQ(thread->exitCode(), 1u);
    EXPECT_NE(LogCapture::lines().find(u"broken job"), std::u16string::npos);
}

TEST(Thread, TeardownStopsARunningThread) {
    auto thread = makeRef<GatedThread>();
    Ref<Event> release = thread->release;
    ASSERT_TRUE(thread->start());
    thread->entered->wait(forever);
    thread.reset();
    // Dropping the thread ran its teardown, which called requestStop, so a zero wait is enough.
    // The test's own reference keeps the event alive until here.
    EXPECT_TRUE(release->wait(0));
}

TEST(Thread, KillLeavesARunningThreadRunningAndSaysSo) {
    // Declared before the thread and so destroyed after it: the thread, still blocked at the end
    // of the test, is stopped by its teardown while the hook is in place.
    LogCapture log;
    auto thread = makeRef<GatedThread>();
    ASSERT_TRUE(thread->start());
    thread->entered->wait(forever);
    thread->kill();
    thread->suspend();
    EXPECT_TRUE(thread->isRunning());
    EXPECT_NE(LogCapture::lines().find(u"left running: gated"), std::u16string::npos);
    EXPECT_NE(LogCapture::lines().find(u"cannot be suspended"), std::u16string::npos);
}

struct StartRecord {
    Thread* thread = nullptr;
    String name;
    uint32_t id = 0;
};
StartRecord lastStart;

TEST(Thread, StartedHookSeesTheThreadItsNameAndId) {
    threadStartedHook = [](Thread* t, const String& name, uint32_t id) { lastStart = {t, name, id}; };
    auto thread = makeRef<GatedThread>();
    thread->release->set();
    ASSERT_TRUE(thread->start());
    // The record is read right after start, with no wait, so the hook has to run before start
    // returns.
    threadStartedHook = nullptr;
    EXPECT_EQ(lastStart.thread, thread.get());
    EXPECT_EQ(lastStart.name, u"gated");
    EXPECT_EQ(lastStart.id, thread->threadId());
    EXPECT_EQ(host::GetThreadId(thread->handle()), thread->threadId());
}

TEST(WorkerThreads, MainThreadIsKnownAndProcessorsCounted) {
    EXPECT_TRUE(isMainThread());
    std::thread([] { EXPECT_FALSE(isMainThread()); }).join();
    EXPECT_GE(processorCount(), 1);
}

TEST(WorkerThreads, CountFollowsEnterAndLeave) {
    const int32_t before = workerThreadCount();
    ASSERT_TRUE(enterWorkerThread());
    EXPECT_EQ(workerThreadCount(), before + 1);
    leaveWorkerThread();
    EXPECT_EQ(workerThreadCount(), before);
}

// Closing the process cannot be undone, so these run in a child process each.
class WorkerThreadsClosing : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// waitForWorkerThreads finds no worker left, returns true and drops the registered global mutexes.
// From then on enterWorkerThread refuses, while start still succeeds on a thread that ends with
// code 0 without reaching execute, so entered stays unset. The results are folded into the code
// given to _Exit, which skips static destructors.
TEST_F(WorkerThreadsClosing, RefusesNewWorkersAndThreadsEndAtOnce) {
    EXPECT_EXIT(
        {
            GlobalMutex mutex = 0;
            createGlobalMutex(mutex);
            bool drained = waitForWorkerThreads(1000);
            bool refused = !enterWorkerThread();
            auto thread = makeRef<GatedThread>();
            bool started = thread->start();
            bool ended = thread->waitFor(forever) && !thread->isRunning();
            host::WaitForSingleObject(thread->handle(), forever);
            bool codeZero = thread->exitCode() == 0;
            bool notEntered = !thread->entered->wait(0);
            thread.reset();
            std::_Exit(drained && globalMutexCount() == 0 && refused && started && ended && codeZero && notEntered ? 0
                                                                                                                   : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The entered worker is never left, so a zero wait returns false and the mutex stays registered.
TEST_F(WorkerThreadsClosing, GivesUpWhileAWorkerIsCountedAndKeepsTheGlobalMutexes) {
    EXPECT_EXIT(
        {
            GlobalMutex mutex = 0;
            createGlobalMutex(mutex);
            enterWorkerThread();
            bool gaveUp = !waitForWorkerThreads(0);
            std::_Exit(gaveUp && globalMutexCount() > 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zt
