/*
 * Checks how a call queue carries calls between threads: a post hands its payload over and
 * returns, while a send from another thread blocks until the owner thread has run the handlers.
 * TestQueue stands for the owner's loop, with runWakeUps and runAll running the queued calls on
 * the main thread and accepting deciding whether calls are taken. Handlers write into a Seen
 * record or into the Box payload, and boxesFreed shows who gave a payload up. Sending threads are
 * joined only after the main thread has run the queue, because a waiting send cannot return before
 * that.
 */
#include "platform/loop/call_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/core/assert.h"
#include "host/winsys/types.h"
#include "platform/loop/linked_list.h"
#include "platform/system/platform_api.h"
#include "tests/platform/loop/test_queue.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Atomic, because a box can be torn down on a worker, as happens with a post to a closed queue.
std::atomic<int> boxesFreed{0};

class Box : public RefCountedObject {
public:
    explicit Box(int initial)
        : value(initial) {}
    int value;
    uint32_t ranOnThread = 0;

protected:
    void teardown() override {
        ++boxesFreed;
        RefCountedObject::teardown();
    }
};

using test::TestQueue;

struct Seen {
    std::vector<int> values;
    bool raise = false;
};

// Logs -1 for a call without payload. The value is stored before the optional exception, so a
// raising handler still shows that it ran.
void recordBox(void* data, RefCountedObject*, uint32_t, RefCountedObject* payload) {
    auto* seen = static_cast<Seen*>(data);
    auto* box = static_cast<Box*>(payload);
    seen->values.push_back(box ? box->value : -1);
    if (box) box->ranOnThread = host::GetCurrentThreadId();
    if (seen->raise) throw std::runtime_error("handler failed");
}

// Changes the payload in place, so a sender can read the result afterwards. It needs a payload,
// unlike recordBox.
void doubleBox(void*, RefCountedObject*, uint32_t, RefCountedObject* payload) {
    auto* box = static_cast<Box*>(payload);
    box->value *= 2;
    box->ranOnThread = host::GetCurrentThreadId();
}

class CallQueueTest : public ::testing::Test {
protected:
    // The counter is shared by all tests, so each starts it from zero.
    void SetUp() override { boxesFreed = 0; }
    Ref<TestQueue> queue = makeRef<TestQueue>();
    Seen seen;
};

TEST_F(CallQueueTest, PostedCallsRunInWakeOrderAndFreeTheirPayload) {
    queue->addHandler(5, {recordBox, &seen});
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i) queue->post(5, new Box(i));
    });
    // Runs while the worker may still be posting; the three calls must nevertheless arrive in
    // posting order.
    queue->runWakeUps(3);
    worker.join();
    EXPECT_EQ(seen.values, (std::vector<int>{1, 2, 3}));
    // The test frees no box itself: the queue took over the reference that came with each post.
    EXPECT_EQ(boxesFreed, 3);
}

// The count is already 1 after the join, before the queue is run, so the refused payload was freed
// within post.
TEST_F(CallQueueTest, PostToAClosedQueueFreesThePayloadAtOnce) {
    queue->addHandler(5, {recordBox, &seen});
    queue->accepting = false;
    std::thread worker([&] { queue->post(5, new Box(1)); });
    worker.join();
    EXPECT_EQ(boxesFreed, 1);
    queue->runAll();
    EXPECT_TRUE(seen.values.empty());
}

// On the owner thread a send skips the queue: the box goes from 21 to 42 at once, no wake-up is
// left and the listener is not told.
TEST_F(CallQueueTest, SendOnTheOwnerThreadDispatchesDirectly) {
    int told = 0;
    auto* listener = new QueueListener({[](void* data, int32_t, intptr_t) { ++*static_cast<int*>(data); }, &told});
    listener->attach(queue.get());
    queue->addHandler(6, {doubleBox, nullptr});
    Box box(21);
    box.addRef(); // on the stack: never freed by a holder
    queue->send(6, &box);
    EXPECT_EQ(box.value, 42);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(queue->pendingWakeUps(), 0u);
    seen.raise = true;
    queue->addHandler(7, {recordBox, &seen});
    // With no queue in between, the handler's exception reaches the sender directly. Through the
    // queue it does not.
    EXPECT_THROW(queue->send(7, nullptr), std::runtime_error);
    listener->free();
}

TEST_F(CallQueueTest, SendFromAnotherThreadRunsOnTheOwnerAndWaits) {
    queue->addHandler(6, {doubleBox, nullptr});
    auto* box = new Box(21);
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        queue->send(6, box);
        // Set only after send has come back, so it proves together with the join that the sender
        // was released.
        returned = true;
    });
    queue->runWakeUps(1);
    sender.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(box->value, 42);
    EXPECT_EQ(box->ranOnThread, mainThreadId);
    EXPECT_EQ(boxesFreed, 0); // the payload stays the sender's
    box->free();
}

// A refused send must come back by itself, since nobody runs the queue before the join. The value
// stays 21 and the box still belongs to the sender.
TEST_F(CallQueueTest, RefusedSendReturnsWithoutRunning) {
    queue->addHandler(6, {doubleBox, nullptr});
    queue->accepting = false;
    auto* box = new Box(21);
    std::thread sender([&] { queue->send(6, box); });
    sender.join();
    queue->runAll();
    EXPECT_EQ(box->value, 21);
    EXPECT_EQ(boxesFreed, 0);
    box->free();
}

TEST_F(CallQueueTest, FailingHandlerDoesNotStopTheQueue) {
    std::vector<int> codes;
    auto* listener = new QueueListener(
        {[](void* data, int32_t code, intptr_t) { static_cast<std::vector<int>*>(data)->push_back(code); }, &codes});
    listener->attach(queue.get());
    Seen later;
    seen.raise = true;
    queue->addHandler(5, {recordBox, &seen});
    // Added to the same id after the raising handler, so the first call never gets to it; the
    // second call, which does not raise, does.
    queue->addHandler(5, {recordBox, &later});
    auto* sent = new Box(1);
    // The exception must stay on the owner's side: one escaping from this thread's function would
    // end the process.
    std::thread sender([&] { queue->send(5, sent); });
    queue->runWakeUps(1);
    sender.join(); // released although its handler raised
    EXPECT_EQ(seen.values, std::vector<int>{1});
    EXPECT_TRUE(later.values.empty());
    // The listener is told after the call as well, even though the handler raised.
    EXPECT_EQ(codes, (std::vector<int>{QueueListener::beforeCall, QueueListener::afterCall}));
    seen.raise = false;
    queue->post(5, new Box(2));
    queue->runWakeUps(1);
    EXPECT_EQ(later.values, std::vector<int>{2});
    sent->free();
    listener->free();
}

TEST_F(CallQueueTest, ListenersAreToldInAttachOrderAndLeaveOnFree) {
    std::vector<int> order;
    struct Tag {
        std::vector<int>* order;
        int id;
    } first{&order, 1}, second{&order, 2};
    auto tell = [](void* data, int32_t code, intptr_t) {
        auto* tag = static_cast<Tag*>(data);
        // Packs listener and code into one number: 21 is listener 2 with code 1. The expected 11,
        // 21, 12, 22 therefore means both before the call, then both after it.
        tag->order->push_back(tag->id * 10 + code);
    };
    auto* a = new QueueListener({tell, &first});
    auto* b = new QueueListener({tell, &second});
    a->attach(queue.get());
    b->attach(queue.get());
    // No handler has this id, yet the listeners are told all the same.
    queue->post(9, nullptr);
    queue->runWakeUps(1);
    EXPECT_EQ(order, (std::vector<int>{11, 21, 12, 22}));
    a->free();
    EXPECT_EQ(queue->listeners(), b);
    EXPECT_EQ(b->next, nullptr);
    b->free();
    EXPECT_EQ(queue->listeners(), nullptr);
}

TEST_F(CallQueueTest, RunAllTakesSentCallsFirst) {
    queue->addHandler(5, {recordBox, &seen});
    queue->post(5, new Box(1));
    queue->post(5, new Box(2));
    auto* sent = new Box(3);
    std::thread sender([&] { queue->send(5, sent); });
    while (queue->pendingWakeUps() < 3) std::this_thread::yield();
    queue->runAll();
    sender.join();
    // The send was queued last but runs first, because a thread is blocked on it; the posts keep
    // their order.
    EXPECT_EQ(seen.values, (std::vector<int>{3, 1, 2}));
    sent->free();
}

TEST_F(CallQueueTest, ASendIntoAnEmptyQueueSurvivesAPostBeforeTheRun) {
    queue->addHandler(5, {recordBox, &seen});
    auto* sent = new Box(1);
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        queue->send(5, sent);
        returned = true;
    });
    // The sent call is the queue's only entry when the post comes after it.
    ASSERT_TRUE(queue->waitForWakeUps(1, std::chrono::seconds(10)));
    queue->post(5, new Box(2));
    queue->runAll();
    EXPECT_EQ(seen.values, (std::vector<int>{1, 2}));
    if (seen.values.empty() || seen.values.front() != 1) {
        // The sent call was lost and its sender waits for ever: leave both to the end of the run.
        sender.detach();
        queue.detach();
        return;
    }
    sender.join();
    EXPECT_TRUE(returned);
    sent->free();
}

TEST_F(CallQueueTest, ListenerLostFromItsListIsABrokenContract) {
    auto* listener = new QueueListener;
    listener->attach(queue.get());
    // Takes the listener off the list behind its back, so that free finds it attached to a queue
    // that no longer lists it.
    linkedListRemove(listener, queue->listeners());
    EXPECT_ASSERTION(listener->free(), "teardown");
}

TEST_F(CallQueueTest, QueueGoingAwayDetachesListenersAndFreesQueuedPayloads) {
    auto* listener = new QueueListener;
    listener->attach(queue.get());
    queue->post(5, new Box(1));
    // Destroying the queue frees the payload without running its call and clears the listener's
    // link to the queue, so the listener can still be freed afterwards.
    queue.reset();
    EXPECT_EQ(boxesFreed, 1);
    EXPECT_EQ(listener->queue(), nullptr);
    listener->free();
}

} // namespace
} // namespace zt
