/*
 * Exercises the application object end to end against the real window system: its hidden window,
 * queued calls, message loop, timers, clipboard listening and shutdown. The fixture makes an
 * application for a test through applicationFactory and afterwards shuts it down and frees it,
 * since freeing an application that was not drained is an assertion. Work enters from the main
 * thread or a worker through post, send or window messages, is run on the main thread by
 * messageLoop, processMessages or the drain in shutdown, and leaves traces in a Calls record or in
 * windowLog. Tests that run messageLoop arrange the terminate call that ends it, either beforehand
 * or from a handler the loop runs.
 */
#include "platform/loop/application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/core/assert.h"
#include "host/kernel/time.h"
#include "host/winsys/libraries.h"
#include "host/winsys/messages.h"
#include "host/winsys/system_services.h"
#include "host/winsys/windows.h"
#include "platform/clipboard/clipboard.h"
#include "platform/loop/timers.h"
#include "platform/platform_texts.h"
#include "platform/system/platform_api.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using namespace host;

// Windows of the tests: they log the messages they get, and one kind of message raises.
constexpr UINT raisingMessage = WM_USER + 66;
// Shared by all test windows and longer-lived than a single test, so SetUp empties it. Entries
// stand in the order in which the window procedure was entered.
std::vector<std::pair<HWND, UINT>> windowLog;

LRESULT testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages the system sends by itself, for instance while a window is created, stay out of the
    // log, so tests can compare it exactly.
    if (message >= WM_USER || message == WM_CANCELMODE || message == WM_MOUSEWHEEL)
        windowLog.emplace_back(window, message);
    // Raised after logging, so the failing message still has its entry.
    if (message == raisingMessage) throw std::runtime_error("window procedure failed");
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createTestWindow(RECT r) {
    // The static initialiser registers the class on the first call only; registering the same name
    // again in one process would fail.
    static ATOM atom = [] {
        WNDCLASSEXW record{};
        record.cbSize = sizeof record;
        record.lpfnWndProc = testWindowProc;
        record.lpszClassName = u"ApplicationTestWindow";
        return RegisterClassExW(&record);
    }();
    (void)atom;
    // The rectangle gives edges while the call wants a size: {200, 0, 300, 100} becomes a window
    // at x 200 that is 100 wide and 100 high.
    return CreateWindowExW(0, u"ApplicationTestWindow", u"", WS_VISIBLE, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, 0, 0, 0, nullptr);
}

// Filled by recordCall and read by the test body once the calls have run. It must outlive the
// queued calls that point to it.
struct Calls {
    std::vector<int64_t> values;
    std::vector<uint32_t> threads;
    // Despite the name, it acts only on the call whose value is 3, so tests give their last call
    // that value.
    bool terminateAfter = false;
};

void recordCall(void* data, int64_t first, int32_t, int64_t) {
    auto* calls = static_cast<Calls*>(data);
    calls->values.push_back(first);
    calls->threads.push_back(GetCurrentThreadId());
    // Terminating from inside the call lets messageLoop return without a second thread having to
    // stop it.
    if (calls->terminateAfter && first == 3) application->terminate();
}

// A queued procedure as a poster hands it over: holding its own reference besides the queue's.
QueuedProcedure* postProcedure(QueuedProcedure::Procedure procedure, void* data, int64_t value) {
    auto* call = new QueuedProcedure(procedure, data, value);
    // Taken before the post, because post may give up the queue's reference at once, as it does on
    // a closed queue, and the returned pointer must still be valid. Freeing the returned call
    // before it runs cancels it, so callers that want it to run keep that reference.
    call->addRef();
    application->post(application->queuedProcedureId(), call);
    return call;
}

class Application : public ::testing::Test {
protected:
    // The factory publishes its result in guiApplication; app is a copy of that pointer, and a
    // test that replaces the application has to set it again.
    void SetUp() override {
        windowLog.clear();
        applicationFactory();
        app = guiApplication;
        ASSERT_NE(app, nullptr);
    }
    // Works on the global rather than on app, because a test may have freed the application
    // itself, which leaves the global null. A run of messageLoop already leaves the application
    // closed, so shutdown is called only where that has not happened, and always before free.
    void TearDown() override {
        if (guiApplication) {
            if (!guiApplication->closed()) guiApplication->shutdown();
            guiApplication->free();
        }
    }
    GuiApplication* app = nullptr;
};

// The title is read back from the window as well as from the application, which shows that
// setTitle reaches both. After shutdown the window is gone and hiddenWindow answers 0 instead of a
// stale handle.
TEST_F(Application, HiddenWindowCarriesTheTitle) {
    HWND hidden = app->hiddenWindow();
    ASSERT_TRUE(IsWindow(hidden));
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_EQ(GetWindowLongPtrW(hidden, GWL_STYLE), 0x06CF0000);
    EXPECT_EQ(GetWindowLongPtrW(hidden, GWL_EXSTYLE), 0x80);
    app->setTitle(u"Zoetrope");
    String text;
    platformApi->getWindowText(text, hidden);
    EXPECT_EQ(text, u"Zoetrope");
    EXPECT_EQ(app->title(), u"Zoetrope");
    EXPECT_GE(wakeMessage, NotificationHub::firstChannel);
    app->shutdown();
    EXPECT_FALSE(IsWindow(hidden));
    EXPECT_EQ(app->hiddenWindow(), 0u);
}

// The worker is joined before the loop starts, so all three calls are already waiting. They run in
// posting order on the main thread, and the third one, with value 3, ends the loop.
TEST_F(Application, QueuedCallsRunOnTheMainThreadInOrder) {
    Calls calls;
    calls.terminateAfter = true;
    std::thread worker([&] {
        for (int64_t i = 1; i <= 3; ++i) postProcedure(recordCall, &calls, i);
    });
    worker.join();
    app->messageLoop();
    EXPECT_EQ(calls.values, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(calls.threads, (std::vector<uint32_t>(3, mainThreadId)));
    EXPECT_TRUE(app->isTerminated());
    EXPECT_TRUE(app->closed());
}

// Of three posted calls only the last leaves a value: the first lost its poster's reference and is
// skipped, and the second has no procedure. Neither keeps the next one from running.
TEST_F(Application, CancelledAndEmptyQueuedProcedures) {
    Calls calls;
    QueuedProcedure* cancelled = postProcedure(recordCall, &calls, 1);
    cancelled->free(); // the poster gives up before the call runs
    postProcedure(nullptr, nullptr, 2);
    postProcedure(recordCall, &calls, 3);
    // Handles what is waiting and returns, so no terminate is needed here.
    app->processMessages();
    EXPECT_EQ(calls.values, std::vector<int64_t>{3});
}

TEST_F(Application, SendFromAWorkerWaitsForTheLoop) {
    struct Result : RefCountedObject {
        uint32_t thread = 0;
    };
    // The handler writes into the payload, which is how a sender gets an answer back, and then
    // ends the loop.
    uint32_t id = app->subscribe({[](void*, RefCountedObject*, uint32_t, RefCountedObject* payload) {
                                      static_cast<Result*>(payload)->thread = GetCurrentThreadId();
                                      application->terminate();
                                  },
                                  nullptr});
    auto* result = new Result;
    // The send may come before or after the loop starts; in both cases it returns only once the
    // handler has run on the main thread, so the join below can finish.
    std::thread sender([&] { app->send(id, result); });
    app->messageLoop();
    sender.join();
    EXPECT_EQ(result->thread, mainThreadId);
    // A sent payload stays with the sender, unlike a posted one, so the test frees it.
    result->free();
}

// A quit message belongs to one thread's queue. Finding it from the main thread shows that a
// terminate called on a worker reaches the loop's thread, and the second look shows that the
// repeated call added nothing.
TEST_F(Application, TerminateFromAWorkerPostsOneQuit) {
    std::thread worker([&] {
        app->terminate();
        app->terminate();
    });
    worker.join();
    EXPECT_TRUE(app->terminating());
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The callback counts through its data pointer: two terminate calls leave told at 1.
TEST_F(Application, TerminationCallbackRunsOnce) {
    int told = 0;
    app->setTerminationCallback({[](void* data, ApplicationCore*) { ++*static_cast<int*>(data); }, &told});
    app->terminate();
    app->terminate();
    EXPECT_EQ(told, 1);
    app->messageLoop(); // the quit message ends it at once
    EXPECT_TRUE(app->isTerminated());
}

TEST_F(Application, EndOfLoopBroadcastReachesEveryIdZeroHandlerOldestFirst) {
    std::vector<int> order;
    auto handler = [](void* data, RefCountedObject* sender, uint32_t, RefCountedObject*) {
        auto* o = static_cast<std::vector<int>*>(data);
        // Logs the number of entries present before this one, so two calls give 0 and 1. A sender
        // other than the application would log -1 and fail the comparison.
        o->push_back(sender == application ? static_cast<int>(o->size()) : -1);
    };
    app->addHandler(0, {handler, &order});
    app->addHandler(0, {handler, &order});
    app->terminate();
    app->messageLoop();
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
}

// The third tick ends the loop from inside the timer callback, which must run on the main thread.
TEST_F(Application, TimersTickThroughTheLoopUntilItEnds) {
    struct Count {
        Timer timer;
        int calls = 0;
    } count;
    count.timer.interval = 1;
    count.timer.callback = {[](void* data, TimerEntry*) {
                                auto* c = static_cast<Count*>(data);
                                EXPECT_EQ(GetCurrentThreadId(), mainThreadId);
                                if (++c->calls == 3) application->terminate();
                            },
                            &count};
    count.timer.setEnabled(true);
    app->messageLoop();
    // Not an exact 3, as a further tick may still arrive between the terminate call and the end of
    // the loop.
    EXPECT_GE(count.calls, 3);
    // The end-of-loop broadcast stopped the tick source, which handed its id back; the timer
    // itself is still enabled.
    auto* source = dynamic_cast<ThreadTickSource*>(timerScheduler->tickSource());
    ASSERT_NE(source, nullptr);
    // A registry gives out the id released last, so getting the source's old id back proves that
    // it was released.
    EXPECT_EQ(app->newId(), static_cast<uint32_t>(source->tickId()));
    // The timer lives on this stack frame and finishTimers asserts on timers still enabled, so it
    // is switched off first.
    count.timer.setEnabled(false);
    finishTimers();
}

// Three windows lie side by side: focused from x 0 to 100, under from 200 to 300 and foreign from
// 400 to 500, the last created by another thread.
TEST_F(Application, WheelGoesToTheWindowUnderTheCursorOfThisThread) {
    HWND focused = createTestWindow({0, 0, 100, 100});
    HWND under = createTestWindow({200, 0, 300, 100});
    std::atomic<HWND> foreign{0};
    std::atomic<bool> release{false};
    // A window belongs to the thread that created it and must be destroyed there. The thread
    // therefore stays alive until released, keeping its window in place while the wheel messages
    // are handled.
    std::thread other([&] {
        foreign = createTestWindow({400, 0, 500, 100});
        while (!release) std::this_thread::yield();
        DestroyWindow(foreign);
    });
    while (!foreign) std::this_thread::yield();
    // Both messages are addressed to focused, with the cursor position packed in lParam. The point
    // (250, 50) lies in under, which gets the first message; (450, 50) lies in the other thread's
    // window, so the second one stays with focused.
    PostMessageW(focused, WM_MOUSEWHEEL, 120 << 16, MAKELPARAM(250, 50));
    PostMessageW(focused, WM_MOUSEWHEEL, 120 << 16, MAKELPARAM(450, 50));
    // Posted after the wheel messages, so both have been handled when this handler ends the loop.
    application->post(
        app->subscribe(
            {[](void*, RefCountedObject*, uint32_t, RefCountedObject*) { application->terminate(); }, nullptr}),
        nullptr);
    app->messageLoop();
    release = true;
    other.join();
    EXPECT_EQ(windowLog, (std::vector<std::pair<HWND, UINT>>{{under, WM_MOUSEWHEEL}, {focused, WM_MOUSEWHEEL}}));
    DestroyWindow(focused);
    DestroyWindow(under);
}

TEST_F(Application, AFailingMessageCancelsCaptureAndTheLoopGoesOn) {
    HWND window = createTestWindow({0, 0, 10, 10});
    // Gives the cancelling that follows a failure a window to reach; its WM_CANCELMODE shows up in
    // the log.
    SetCapture(window);
    PostMessageW(window, raisingMessage, 0, 0);
    PostMessageW(window, WM_USER, 0, 0);
    // Quit is requested after both posts, and both are still handled before the loop ends.
    app->terminate();
    app->messageLoop();
    // The failing message was logged before it raised, the cancel follows from the failure, and
    // the WM_USER entry shows that the loop survived.
    EXPECT_EQ(windowLog, (std::vector<std::pair<HWND, UINT>>{
                             {window, raisingMessage}, {window, WM_CANCELMODE}, {window, WM_USER}}));
    ReleaseCapture();
    DestroyWindow(window);
}

// Covers the time when an application exists but has no window to wake. A post is kept for later,
// while a send, whose caller would block, is turned away.
TEST_F(Application, CallsWithoutAHiddenWindowWaitForTheDrain) {
    // The fixture's application has to go first, as a second one beside it is an assertion.
    app->shutdown();
    app->free();
    app = new GuiApplication; // no hidden window yet
    Calls calls;
    // Would log 9 if the refused send ran after all; the comparisons below expect no 9.
    uint32_t id = app->subscribe({[](void* data, RefCountedObject*, uint32_t, RefCountedObject*) {
                                      static_cast<Calls*>(data)->values.push_back(9);
                                  },
                                  &calls});
    std::thread worker([&] {
        postProcedure(recordCall, &calls, 1); // accepted, no wake-up reaches a window
        app->send(id, nullptr);               // refused at once instead of waiting forever
    });
    worker.join();
    EXPECT_TRUE(calls.values.empty());
    // The drain runs the waiting call although no wake-up arrived for it.
    app->shutdown();
    EXPECT_EQ(calls.values, std::vector<int64_t>{1});
    // After the drain the queue is closed: a post frees its payload and runs nothing.
    postProcedure(recordCall, &calls, 2)->free();
    EXPECT_EQ(calls.values, std::vector<int64_t>{1});
}

// Runs as a queued call during the drain, so the operation ends while shutdown is already waiting
// for it.
void removeOperation(void* data, int64_t, int32_t, int64_t) {
    platformApplication->removePendingOperation(static_cast<RefCountedObject*>(data));
}

TEST_F(Application, DrainWaitsForPendingOperations) {
    // Serves only as an object to list; it is never posted, so its missing procedure does not
    // matter.
    auto* operation = new QueuedProcedure(nullptr, nullptr);
    app->addPendingOperation(operation);
    EXPECT_TRUE(app->hasPendingOperations());
    postProcedure(removeOperation, operation, 0);
    app->shutdown();
    EXPECT_FALSE(app->hasPendingOperations());
    // The queued call already took the operation off the list, so a second removal is an
    // assertion.
    EXPECT_ASSERTION(app->removePendingOperation(operation), "not listed");
    operation->free();
}

// Moves 20 seconds ahead at each reading (20000, 40000, 60000), so a time limit is reached after a
// few readings without real waiting.
uint32_t leapingClock() {
    static uint32_t now = 0;
    return now += 20000;
}

// Nothing removes the listed operation, so only the time limit can end the drain.
TEST_F(Application, DrainGivesUpAtItsLimit) {
    auto* operation = new QueuedProcedure(nullptr, nullptr);
    app->addPendingOperation(operation);
    host::setMillisecondSource(leapingClock);
    EXPECT_ASSERTION(app->shutdown(), "shutdown limit");
    // Back to the normal clock before anything else measures time.
    host::setMillisecondSource(nullptr);
    // The application counts as closed even after giving up, so TearDown does not start a second
    // drain. The operation is still listed and can be removed normally.
    EXPECT_TRUE(app->closed());
    app->removePendingOperation(operation);
    operation->free();
}

TEST_F(Application, ClipboardListenersFollowTheHiddenWindow) {
    // The clipboard's own listener goes meanwhile, so that the list holds only these.
    stopClipboardModule();
    HWND hidden = app->hiddenWindow();
    EXPECT_FALSE(isClipboardFormatListener(hidden));
    std::vector<int> told;
    // Logs 1 for a listener without a successor and 2 for one that has a successor, which tells
    // the two apart without naming them.
    auto tell = [](void* data, ClipboardListener* l) {
        static_cast<std::vector<int>*>(data)->push_back(l->next ? 2 : 1);
    };
    auto* first = new ClipboardListener({tell, &told});
    EXPECT_TRUE(isClipboardFormatListener(hidden));
    auto* second = new ClipboardListener({tell, &told});
    SendMessageW(hidden, WM_CLIPBOARDUPDATE, 0, 0);
    EXPECT_EQ(told, (std::vector<int>{1, 2}));
    // The window stays registered while one listener is left and is unregistered with the last.
    first->free();
    EXPECT_TRUE(isClipboardFormatListener(hidden));
    second->free();
    EXPECT_FALSE(isClipboardFormatListener(hidden));
    startClipboardModule();
}

// Sees the window-system calls of the application and forwards them.
class RecordingApi : public PlatformApi {
public:
    std::vector<std::string> calls;
    HWND createWindow(const WindowCreateParams& params, void* creationParam) override {
        calls.push_back("create " + std::to_string(params.style) + " " + std::to_string(params.exStyle));
        return PlatformApi::createWindow(params, creationParam);
    }
    bool postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        // Only wake-ups are recorded; other posted messages are forwarded without an entry.
        if (message == static_cast<UINT>(wakeMessage)) calls.push_back("wake " + std::to_string(wParam));
        return PlatformApi::postMessage(window, message, wParam, lParam);
    }
    bool getMessage(MSG& message, HWND window, UINT first, UINT last) override {
        // The real call comes first, because its result decides which entry is written.
        bool more = PlatformApi::getMessage(message, window, first, last);
        calls.push_back(more ? "get" : "get quit");
        return more;
    }
    LRESULT dispatchMessage(const MSG& message) override {
        calls.push_back("dispatch");
        return PlatformApi::dispatchMessage(message);
    }
};

TEST_F(Application, TheLoopGoesThroughTheCallTable) {
    app->shutdown();
    app->free();
    RecordingApi recorder;
    // Set before the factory runs, so that the creation of the hidden window is recorded too.
    platformApi = &recorder;
    applicationFactory();
    app = guiApplication;
    Calls calls;
    calls.terminateAfter = true;
    postProcedure(recordCall, &calls, 3);
    app->messageLoop();
    // The recorder lives on this stack frame and TearDown still calls into the platform, so the
    // default table must be back before the test returns.
    platformApi = &defaultPlatformApi();
    // 114229248 is 0x06CF0000 and 128 is 0x80, the styles that the hidden window test reads back.
    // One post makes one wake-up, whose dispatch runs the call and terminates, so the next
    // retrieval is the quit.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"create 114229248 128", "wake 0", "get", "dispatch", "get quit"}));
}

TEST_F(Application, AFailingHubHandlerLeavesTheDefaultProcessing) {
    HubHandler failing{[](void*, HWND, MessageRecord&, bool&) { throw std::runtime_error("hub handler failed"); },
                       nullptr};
    // The handler raises for messages of the hidden window, yet the text is still set, so the
    // exception neither reaches the caller nor suppresses the default processing.
    notificationHub->addSourceHandler(platformApplication, failing);
    EXPECT_TRUE(SetWindowTextW(app->hiddenWindow(), u"still set"));
    // Removed before the text is read, so that reading it does not depend on a failing handler.
    notificationHub->removeSourceHandler(platformApplication, failing);
    String text;
    platformApi->getWindowText(text, app->hiddenWindow());
    EXPECT_EQ(text, u"still set");
}

// The failed construction must leave the existing application in place, and the factory is
// harmless to call again.
TEST_F(Application, SecondApplicationIsABrokenContract) {
    EXPECT_ASSERTION(new GuiApplication, "second application");
    applicationFactory(); // a GUI application exists: nothing happens
    EXPECT_EQ(guiApplication, app);
}

TEST_F(Application, DestroyedBeforeTheDrainIsABrokenContract) {
    // Read beforehand, since the application can no longer be asked after free.
    HWND hidden = app->hiddenWindow();
    EXPECT_ASSERTION(app->free(), "teardown");
    EXPECT_EQ(application, nullptr);
    EXPECT_EQ(guiApplication, nullptr);
    // Without a drain the window and its class are left over. The window goes first, as a class
    // cannot be unregistered while a window of it exists; otherwise the leftovers would reach the
    // next test.
    DestroyWindow(hidden);
    UnregisterClassW(platformTexts.hiddenWindowClass, GetModuleHandleW(nullptr));
}

} // namespace
} // namespace zt
