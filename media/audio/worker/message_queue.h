#pragma once
// A thread-safe queue of numbered messages on top of a handler registry: post returns at once
// and hands the message's object to the queue; send waits until the message has been handled
// and leaves the object with the sender. The thread that processes the queue gives each message
// to the queue's message handler first, then, unless that handled it, to the registry's
// handlers for its id. The lock guards only the list: handlers run outside it.
#include <cstdint>

#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "foundation/threads/sync.h"
#include "platform/loop/handler_registry.h"

namespace zt {

class MessageQueue;

class QueuedMessage : public RefCountedObject {
public:
    QueuedMessage(uint32_t messageId, RefCountedObject* messageParameter, Ref<Event> replyEvent)
        : reply(std::move(replyEvent))
        , id(messageId)
        , parameter(messageParameter) {}

    // Wakes a waiting sender, then drops the queue's reference.
    void finish();

    // Only for send: set once the message has been handled.
    Ref<Event> reply;
    uint32_t id;
    // Owned by the message and freed with it; a sender clears it first, keeping it.
    RefCountedObject* parameter;

protected:
    void teardown() override;
};

// Called for every dispatched message; setting handled keeps the registry's handlers from it.
struct MessageHandler {
    void (*function)(void* data, MessageQueue& queue, uint32_t id, RefCountedObject* parameter,
                     bool& handled) = nullptr;
    void* data = nullptr;
};

class MessageQueue : public HandlerRegistry {
public:
    explicit MessageQueue(MessageHandler handler = {});

    // Queues the message and takes over the parameter; on a closed queue the parameter is freed.
    void post(uint32_t id, RefCountedObject* parameter);
    // Queues the message and waits, without a time-out, until it has been handled or the queue is
    // closed; the parameter stays the caller's. Returns at once on a closed queue. Never call it
    // on the thread that processes the queue: it would wait for itself.
    void send(uint32_t id, RefCountedObject* parameter);
    // The oldest message, taken out of the list; null when there is none.
    Ref<QueuedMessage> pop();
    // Dispatches and finishes messages until none is left.
    void processAll();
    // As processAll, but a handler that sets the break flag ends the pass after its message.
    void processUntilBreak();
    // The message handler (exceptions it raises are swallowed), then, unless it handled the
    // message, the registry's handlers for the id.
    void dispatch(RefCountedObject* sender, uint32_t id, RefCountedObject* parameter) override;
    // Closes the queue: waiting senders wake, queued messages are released (their objects freed)
    // and nothing is queued any more. Nothing can be dispatched after it, so the registry's
    // handlers go too.
    void clear() override;
    bool isClosed();

    void setBreakFlag(bool value) { breakFlag_ = value; }
    bool breakFlag() const { return breakFlag_; }

protected:
    // Called under the lock once a message is queued, with true for a send: a queue whose
    // processing thread sleeps would wake it here. The base does nothing.
    virtual void messageQueued(bool waitingSender);
    void teardown() override;

private:
    // True when the message was queued; otherwise the caller still holds it.
    bool enqueue(QueuedMessage* message, bool waitingSender);
    void process(bool honourBreak);

    Ref<ObjectList> items_ = makeRef<ObjectList>();
    Ref<Mutex> lock_ = makeRef<Mutex>();
    MessageHandler handler_;
    bool breakFlag_ = false;
};

} // namespace zt
