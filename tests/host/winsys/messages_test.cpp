/*
 * Checks the thread message queue: the order in which posted messages, input and quit are taken,
 * filters, direct sends, and posts between threads. The fixture gives each test a fresh window, an
 * empty queue and a cleared probe log. Tests on one thread fill the queue first and then take from
 * it, while those with several threads publish a thread id before anyone posts to it.
 */
#include "host/winsys/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/kernel/errors.h"
#include "host/winsys/driver.h"
#include "tests/host/winsys/probe.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

class MessageQueue : public ::testing::Test {
protected:
    void SetUp() override {
        resetProbe();
        window = createProbe();
        // Creation may leave messages in the queue and the log; both are cleared so that tests can
        // compare exact contents.
        drain();
        resetProbe();
    }
    void TearDown() override {
        DestroyWindow(window);
        // The queue belongs to the thread, not to the window, so leftovers would reach the next
        // test.
        drain();
        resetProbe();
    }
    static void drain() {
        MSG m;
        while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        }
    }
    HWND window = 0;
};

using zt::test::nullDriver;

TEST_F(MessageQueue, PostedThenInputThenQuit) {
    // Quit is posted first but must come out last: posted messages go before input, and quit waits
    // until both are used up.
    PostQuitMessage(3);
    nullDriver().queueInput({window, WM_MOUSEMOVE, 0, 0, 0, {0, 0}});
    PostMessageW(window, WM_USER, 1, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 1, 2, 0);
    MSG m;
    std::vector<UINT> order;
    while (GetMessageW(&m, 0, 0, 0)) order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_MOUSEMOVE}));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    // Getting the quit message used it up, so it does not end a later loop.
    EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, APeekThatDoesNotRemoveLeavesTheQuitMessage) {
    PostQuitMessage(3);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    // Still there: without it the get below would wait for ever.
    ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
    // A loop that peeks before it gets must still see the quit message end it.
    EXPECT_FALSE(GetMessageW(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, Filters) {
    PostMessageW(window, WM_USER, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 5, 0, 0);
    MSG m;
    // The handle -1 selects messages posted to the thread without a window, so the window's
    // message is passed over although it was posted first.
    EXPECT_TRUE(PeekMessageW(&m, static_cast<HWND>(-1), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 5);
    EXPECT_TRUE(PeekMessageW(&m, 0, WM_USER + 1, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 5);
    EXPECT_FALSE(PeekMessageW(&m, 0, WM_USER + 1, WM_USER + 9, PM_REMOVE));
    // The filtered calls left the window's message in place.
    EXPECT_TRUE(PeekMessageW(&m, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, window);
    // An unknown window gives -1, not 0, so a loop that only tests for zero would keep running.
    EXPECT_EQ(GetMessageW(&m, window + 1000, 0, 0), -1);
}

TEST_F(MessageQueue, DispatchAndSendCallTheProcedure) {
    probeHook = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        result = static_cast<LRESULT>(wParam) * 2;
        return message == WM_USER;
    };
    // A send returns the procedure's result at once, 21 * 2 = 42, whereas the posted 5 yields its
    // 10 only when dispatched.
    EXPECT_EQ(SendMessageW(window, WM_USER, 21, 0), 42);
    PostMessageW(window, WM_USER, 5, 0);
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, 0, 0, 0));
    EXPECT_EQ(DispatchMessageW(&m), 10);
    EXPECT_EQ(loggedMessages(window), (std::vector<UINT>{WM_USER, WM_USER}));
}

TEST_F(MessageQueue, MessagesOfADestroyedWindowAreDropped) {
    HWND other = createProbe();
    // Posted while the window lives, this message must vanish with it. The second post, after the
    // destruction, is refused with an error.
    PostMessageW(other, WM_USER, 0, 0);
    DestroyWindow(other);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, 0, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(PostMessageW(other, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MessageQueue, PostsFromOtherThreadsWakeTheWaitingThread) {
    // The waiting thread here is the driver's, so the wake goes through the driver's wait.
    ASSERT_EQ(driverThread(), GetCurrentThreadId());
    std::atomic<bool> sendFailed{false};
    std::thread poster([&] {
        // A send to another thread's window is refused, while a post is allowed. A result of 0
        // could also be a procedure's answer, so the error code is checked with it, on the thread
        // that made the call.
        sendFailed = SendMessageW(window, WM_USER, 1, 0) == 0 && GetLastError() == ERROR_WINDOW_OF_OTHER_THREAD;
        PostMessageW(window, WM_USER + 2, 7, 0);
    });
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, 0, 0, 0));
    poster.join();
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_TRUE(sendFailed);
}

TEST_F(MessageQueue, ThreadQueuesComeAndGoWithTheirThreads) {
    std::atomic<DWORD> id{0};
    std::atomic<bool> ready{false};
    MSG received{};
    std::thread worker([&] {
        // The queue must exist before the id is published, or the post could arrive with nowhere
        // to go.
        ensureMessageQueue();
        id = GetCurrentThreadId();
        ready = true;
        GetMessageW(&received, 0, 0, 0);
    });
    while (!ready) std::this_thread::yield();
    EXPECT_TRUE(PostThreadMessageW(id, WM_USER + 3, 0, 0));
    // After the join the thread and its queue are gone, so the same id is now refused.
    worker.join();
    EXPECT_EQ(received.message, WM_USER + 3);
    EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST_F(MessageQueue, PostersAtOnceReachAThreadThatWaits) {
    // Four threads post to a fifth that takes the messages as they come; none is lost, and every
    // post meets the waiter or another poster on the queue.
    constexpr int posters = 4, each = 300;
    std::atomic<DWORD> id{0};
    // A plain int is enough, as only the receiver touches it until it is joined.
    int received = 0;
    std::thread receiver([&] {
        ensureMessageQueue();
        // The id doubles as the ready flag, zero meaning not yet, so it is set after the queue is
        // made.
        id = GetCurrentThreadId();
        MSG m;
        while (received < posters * each && GetMessageW(&m, 0, 0, 0) > 0) ++received;
    });
    while (id == 0) std::this_thread::yield();
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back([&] {
            for (int i = 0; i < each; ++i) PostThreadMessageW(id, WM_USER, 0, 0);
        });
    for (std::thread& t : threads) t.join();
    // The receiver stops at 4 * 300 = 1200 messages. A lost one would show as a wait here that
    // does not end, not as a wrong count.
    receiver.join();
    EXPECT_EQ(received, posters * each);
}

TEST_F(MessageQueue, SendNotifyIsDirectOnTheOwnThread) {
    EXPECT_TRUE(SendNotifyMessageW(window, WM_USER, 0, 0));
    // The log is filled without any message loop having run.
    EXPECT_EQ(loggedMessages(window), (std::vector<UINT>{WM_USER}));
}

TEST(RegisteredMessages, SameNameSameNumber) {
    UINT a = RegisterWindowMessageW(u"ZoetropeTest");
    // Registered numbers start at 0xC000, above the WM_USER range. Names match regardless of case,
    // and an empty name gets 0.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageW(u"zoetropetest"), a);
    EXPECT_NE(RegisterWindowMessageW(u"ZoetropeOther"), a);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

} // namespace
} // namespace host::test
