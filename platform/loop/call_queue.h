#pragma once
// The queue of calls that other threads hand to the owner thread: a posted call returns at once,
// a sent call blocks until the owner ran it. How the owner is woken is left to the subclass.
#include <cstdint>
#include <mutex>

#include "foundation/core/ref.h"
#include "foundation/threads/sync.h"
#include "platform/loop/handler_registry.h"

namespace zt {

class CallQueue;

class QueuedCall : public RefCountedObject {
public:
    QueuedCall* next = nullptr;
    int32_t sequence = 0;
    uint32_t messageId = 0;
    // Owned by the queue for posted calls, by the sender for sent calls.
    RefCountedObject* payload = nullptr;
    Event* replyEvent = nullptr;
};

struct QueueListenerCallback {
    void (*function)(void* data, int32_t code, intptr_t argument) = nullptr;
    void* data = nullptr;
};

// Told before (code 1) and after (code 2) each queued call runs.
class QueueListener : public RefCountedObject {
public:
    static constexpr int32_t beforeCall = 1;
    static constexpr int32_t afterCall = 2;

    QueueListener* next = nullptr;
    QueueListenerCallback callback;

    explicit QueueListener(QueueListenerCallback onEvent = {})
        : callback(onEvent) {}
    void attach(CallQueue* queue);
    CallQueue* queue() const { return queue_; }
    virtual void onQueueEvent(int32_t code, intptr_t argument);

protected:
    void teardown() override;

private:
    friend class CallQueue;
    CallQueue* queue_ = nullptr;
};

// Tells every listener of the list, the one attached first first.
void notifyQueueListeners(QueueListener* first, int32_t code, intptr_t argument);

class CallQueue : public HandlerRegistry {
public:
    CallQueue(int32_t bucketCount, uint32_t firstId);

    // Any thread. The queue takes the payload and frees it after the handlers ran, or at once
    // when the queue no longer accepts calls.
    virtual void post(uint32_t id, RefCountedObject* payload);
    // Any thread. Runs the handlers on the owner thread and returns after them; on the owner
    // thread itself it dispatches at once. The payload stays the caller's.
    virtual void send(uint32_t id, RefCountedObject* payload);
    virtual bool isOwnerThread();

    // Owner thread: runs the call with this sequence number; false when none is queued.
    bool runItem(int32_t sequence);
    // Owner thread: runs every queued call, sent ones first.
    void runAll();
    QueueListener*& listeners() { return listeners_; }

protected:
    // Asks the owner thread to run the call with this sequence; false when the queue no longer
    // accepts calls.
    virtual bool wake(int32_t sequence) = 0;
    // Whether the call with this sequence is queued and was sent (a sender waits for it).
    bool isSentCall(int32_t sequence);
    void teardown() override;

private:
    int32_t enqueue(uint32_t id, RefCountedObject* payload, bool atHead, Event* replyEvent);
    Ref<QueuedCall> take(int32_t sequence);

    std::mutex queueLock_;
    Ref<Mutex> sendMutex_ = makeRef<Mutex>();
    Ref<Event> replyEvent_ = makeRef<Event>();
    int32_t nextSequence_ = 0;
    QueuedCall* head_ = nullptr;
    QueuedCall* tail_ = nullptr;
    QueueListener* listeners_ = nullptr;
};

} // namespace zt
