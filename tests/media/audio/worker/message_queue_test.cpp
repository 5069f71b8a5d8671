/*
 * Checks how a message travels from post or send to its handlers and who owns the object it
 * carries. The queue's own handler sees a message first, and the handlers added by id run unless
 * it sets the handled flag. A post gives its object away, while a send lends it and blocks until
 * the message is handled or the queue is cleared. Parcel counts how often it is freed, and
 * SignallingQueue lets a test wait until another thread's message is in the queue.
 */
#include "media/audio/worker/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/kernel/sync.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// A parameter object that says when it is freed.
class Parcel : public RefCountedObject {
public:
    explicit Parcel(std::atomic<int>* freed)
        : freed_(freed) {}

protected:
    // Runs when the last reference goes, so the counter shows the moment the queue lets go of the
    // object.
    void teardown() override {
        ++*freed_;
        RefCountedObject::teardown();
    }

private:
    // Points at a counter of the test, which has to outlive the parcel.
    std::atomic<int>* freed_;
};

// Records the messages its handler sees; handles the ids in handledIds and raises on 99.
struct Recorder {
    std::vector<uint32_t> seen;
    std::vector<RefCountedObject*> parameters;
    std::vector<uint32_t> handledIds;
    static void onMessage(void* data, MessageQueue&, uint32_t id, RefCountedObject* parameter, bool& handled) {
        auto& r = *static_cast<Recorder*>(data);
        r.seen.push_back(id);
        r.parameters.push_back(parameter);
        // Thrown after the id was recorded and before handled could be set, so the message counts
        // as unhandled.
        if (id == 99) throw std::runtime_error("handler failure");
        for (uint32_t h : r.handledIds)
            if (h == id) handled = true;
    }
};

// Tells the test when a message has been queued.
class SignallingQueue : public MessageQueue {
public:
    Ref<Event> queued = makeRef<Event>();

protected:
    // The queue calls this once a message is in, which gives the test a point to wait for instead
    // of a delay.
    void messageQueued(bool) override { queued->set(); }
};

void countCall(void* data, RefCountedObject*, uint32_t, RefCountedObject*) {
    ++*static_cast<int*>(data);
}

TEST(MessageQueue, ProcessesInOrderAndFreesWhatWasPosted) {
    Recorder recorder;
    Ref<MessageQueue> queue = makeRef<MessageQueue>(MessageHandler{Recorder::onMessage, &recorder});
    std::atomic<int> freed{0};
    // The post takes over the new object's only reference, so the test keeps none and does not
    // free it.
    queue->post(7, new Parcel(&freed));
    queue->post(8, nullptr);
    queue->post(9, nullptr);
    // The queued message still holds the parcel; it is freed in the course of processAll.
    EXPECT_EQ(freed, 0);
    queue->processAll();
    EXPECT_EQ(recorder.seen, (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_EQ(freed, 1);
    EXPECT_FALSE(queue->pop());
}

TEST(MessageQueue, TheHandledFlagDecidesWhetherTheRegistrysHandlersRun) {
    Recorder recorder;
    // Only 5 is marked as handled; 6 and 99 go on to the handlers added below.
    recorder.handledIds = {5};
    Ref<MessageQueue> queue = makeRef<MessageQueue>(MessageHandler{Recorder::onMessage, &recorder});
    int fives = 0;
    int sixes = 0;
    int failures = 0;
    queue->addHandler(5, {countCall, &fives});
    queue->addHandler(6, {countCall, &sixes});
    queue->addHandler(99, {countCall, &failures});
    LogRecorder log;
    for (uint32_t id : {5u, 6u, 99u}) queue->post(id, nullptr);
    queue->processAll();
    EXPECT_EQ(fives, 0);
    EXPECT_EQ(sixes, 1);
    // The handler's exception is swallowed and the registry's handlers still run.
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(log.logged(u"handler failure"));
}

TEST(MessageQueue, TheBreakFlagEndsAPass) {
    Ref<MessageQueue> queue =
        makeRef<MessageQueue>(MessageHandler{[](void*, MessageQueue& q, uint32_t id, RefCountedObject*, bool&) {
                                                 // Set from inside the handler, the flag lets message
                                                 // 1 finish and leaves message 2 in the queue.
                                                 if (id == 1) q.setBreakFlag(true);
                                             },
                                             nullptr});
    int twos = 0;
    queue->addHandler(2, {countCall, &twos});
    queue->post(1, nullptr);
    queue->post(2, nullptr);
    queue->processUntilBreak();
    EXPECT_EQ(twos, 0);
    // The next pass starts with the flag cleared.
    queue->processUntilBreak();
    EXPECT_EQ(twos, 1);
}

TEST(MessageQueue, APostOnAClosedQueueFreesItsObjectAtOnce) {
    Ref<MessageQueue> queue = makeRef<MessageQueue>();
    std::atomic<int> freed{0};
    queue->post(1, new Parcel(&freed));
    // Clearing does two things: it drops what is queued and closes the queue for good, as the
    // later post shows.
    queue->clear();
    // The queued message went with the queue.
    EXPECT_EQ(freed, 1);
    EXPECT_TRUE(queue->isClosed());
    queue->post(2, new Parcel(&freed));
    EXPECT_EQ(freed, 2);
    EXPECT_FALSE(queue->pop());
}

TEST(MessageQueue, ASendOnAClosedQueueReturnsAtOnceAndKeepsItsObject) {
    Ref<MessageQueue> queue = makeRef<MessageQueue>();
    queue->clear();
    std::atomic<int> freed{0};
    Ref<Parcel> parcel = makeRef<Parcel>(&freed);
    // The sender keeps ownership here, so a refused send must not free the object as a refused
    // post does. It must not wait either, since nobody would process the message.
    queue->send(1, parcel.get());
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(parcel->referenceCount(), 1);
}

TEST(MessageQueue, ASendWaitsUntilItsMessageIsHandled) {
    Ref<SignallingQueue> queue = makeRef<SignallingQueue>();
    std::atomic<int> freed{0};
    Ref<Parcel> parcel = makeRef<Parcel>(&freed);
    std::atomic<bool> returned{false};
    // The send blocks until its message is handled, so it needs a thread of its own while this one
    // plays the worker.
    std::thread sender([&] {
        queue->send(3, parcel.get());
        returned = true;
    });
    // Without this wait processAll could find an empty queue, and the join below would wait for a
    // sender nobody answers.
    ASSERT_TRUE(queue->queued->wait(host::INFINITE));
    EXPECT_FALSE(returned);
    int threes = 0;
    queue->addHandler(3, {countCall, &threes});
    queue->processAll();
    // Joining comes before the check because the sender sets its flag only after send has
    // returned.
    sender.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(threes, 1);
    // The sender keeps its object.
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(parcel->referenceCount(), 1);
}

TEST(MessageQueue, ClearWakesWaitingSenders) {
    Ref<SignallingQueue> queue = makeRef<SignallingQueue>();
    std::atomic<int> freed{0};
    Ref<Parcel> parcel = makeRef<Parcel>(&freed);
    std::thread sender([&] { queue->send(4, parcel.get()); });
    ASSERT_TRUE(queue->queued->wait(host::INFINITE));
    queue->clear();
    // Returns only because clear released the sender: no handler ever ran for message 4.
    sender.join();
    EXPECT_EQ(freed, 0);
    EXPECT_TRUE(queue->isClosed());
}

} // namespace
} // namespace zt::test
