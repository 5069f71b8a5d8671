/*
 * Carries calls from any thread to the main thread. post and send put a call in a linked list and
 * hand its sequence number to wake; the main thread later passes that number to runItem, which
 * takes the call out and dispatches it to the registered handlers. Whoever takes a call first owns
 * it, so it is either run or withdrawn, not both. queueLock_ guards the list and is released
 * before handlers run, so they may queue calls themselves; sendMutex_ lets one sender at a time
 * use the shared reply event.
 */
#include "platform/loop/call_queue.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/threads/thread.h"
#include "platform/loop/linked_list.h"

namespace zt {

namespace {

constexpr uint32_t infinite = 0xFFFFFFFF;

} // namespace

void QueueListener::attach(CallQueue* queue) {
    ZT_ASSERT(queue_ == nullptr, "queue listener attached twice");
    linkedListPush(this, queue->listeners());
    queue_ = queue;
}

void QueueListener::onQueueEvent(int32_t code, intptr_t argument) {
    if (callback.function) callback.function(callback.data, code, argument);
}

void QueueListener::teardown() {
    if (queue_) {
        bool found = linkedListRemove(this, queue_->listeners());
        queue_ = nullptr;
        ZT_ASSERT(found, "queue listener missing from its queue's list");
    }
    RefCountedObject::teardown();
}

void notifyQueueListeners(QueueListener* first, int32_t code, intptr_t argument) {
    std::vector<QueueListener*> listeners;
    for (QueueListener* l = first; l; l = l->next) listeners.push_back(l);
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) (*it)->onQueueEvent(code, argument);
}

CallQueue::CallQueue(int32_t bucketCount, uint32_t firstId)
    : HandlerRegistry(bucketCount, firstId) {}

bool CallQueue::isOwnerThread() {
    return isMainThread();
}

int32_t CallQueue::enqueue(uint32_t id, RefCountedObject* payload, bool atHead, Event* replyEvent) {
    auto* call = new QueuedCall;
    call->messageId = id;
    call->payload = payload;
    call->replyEvent = replyEvent;
    std::lock_guard guard(queueLock_);
    call->sequence = nextSequence_;
    // Wraps to 0 after 2147483647, so numbers stay non-negative and the addition cannot overflow.
    nextSequence_ = nextSequence_ == std::numeric_limits<int32_t>::max() ? 0 : nextSequence_ + 1;
    // Sent calls go to the front because a thread is waiting for them.
    if (atHead) {
        call->next = head_;
        head_ = call;
        if (!tail_) tail_ = call;
    } else {
        if (tail_)
            tail_->next = call;
        else
            head_ = call;
        tail_ = call;
    }
    return call->sequence;
}

Ref<QueuedCall> CallQueue::take(int32_t sequence) {
    std::lock_guard guard(queueLock_);
    QueuedCall* previous = nullptr;
    for (QueuedCall* c = head_; c; previous = c, c = c->next)
        if (c->sequence == sequence) {
            (previous ? previous->next : head_) = c->next;
            // Taking the last call moves the tail back, to null when it was the only one.
            if (tail_ == c) tail_ = previous;
            c->next = nullptr;
            return Ref<QueuedCall>::adopt(c);
        }
    return nullptr;
}

bool CallQueue::isSentCall(int32_t sequence) {
    std::lock_guard guard(queueLock_);
    for (QueuedCall* c = head_; c; c = c->next)
        if (c->sequence == sequence) return c->replyEvent != nullptr;
    return false;
}

// Takes over one reference to the payload, freed after the call has run or, if the wake-up is
// refused, here.
void CallQueue::post(uint32_t id, RefCountedObject* payload) {
    int32_t sequence = enqueue(id, payload, false, nullptr);
    if (wake(sequence)) return;
    // A shutdown that emptied the queue meanwhile has run the call and freed its payload.
    if (Ref<QueuedCall> call = take(sequence)) RefCountedObject::free(call->payload);
}

void CallQueue::send(uint32_t id, RefCountedObject* payload) {
    // Waiting for a wake-up on its own thread would never end. Dispatched directly, a handler's
    // exception reaches the caller, unlike one thrown in runItem.
    if (isOwnerThread()) {
        dispatch(this, id, payload);
        return;
    }
    std::lock_guard sendGuard(*sendMutex_);
    // Reset before queuing, since the call can run as soon as it is in the list and its answer
    // must not be wiped.
    replyEvent_->reset();
    int32_t sequence = enqueue(id, payload, true, replyEvent_.get());
    if (wake(sequence))
        replyEvent_->wait(infinite);
    else
        take(sequence);
}

bool CallQueue::runItem(int32_t sequence) {
    Ref<QueuedCall> call = take(sequence);
    if (!call) return false;
    notifyQueueListeners(listeners_, QueueListener::beforeCall, 0);
    try {
        dispatch(this, call->messageId, call->payload);
    } catch (...) {
        // A failing handler must not stop the queue.
    }
    notifyQueueListeners(listeners_, QueueListener::afterCall, 0);
    if (call->replyEvent) {
        // The payload of a sent call stays the sender's. The pointer is dropped before the event
        // is set, as the sender may free the payload once awake.
        call->payload = nullptr;
        call->replyEvent->set();
    }
    RefCountedObject::free(call->payload);
    return true;
}

void CallQueue::runAll() {
    for (;;) {
        int32_t sequence;
        {
            std::lock_guard guard(queueLock_);
            // Calls that handlers add during the run are run too; it ends at an empty queue.
            if (!head_) return;
            sequence = head_->sequence;
        }
        if (runItem(sequence)) continue;
        // A poster whose wake-up was refused may have taken its call back meanwhile.
        std::lock_guard guard(queueLock_);
        ZT_ASSERT(!head_ || head_->sequence != sequence, "queued call at the head cannot be taken");
    }
}

void CallQueue::teardown() {
    {
        // Waits for a send in progress before the reply event goes.
        std::lock_guard sendGuard(*sendMutex_);
        replyEvent_.reset();
    }
    while (QueueListener* l = listeners_) {
        linkedListRemove(l, listeners_);
        // Marks the listener as detached, so its own teardown leaves the list alone.
        l->queue_ = nullptr;
    }
    // Calls still queued are not run; the posted payloads go with them.
    while (head_) {
        QueuedCall* call = head_;
        head_ = call->next;
        // The payload of a sent call is not freed, because it belongs to its sender.
        if (!call->replyEvent) RefCountedObject::free(call->payload);
        call->free();
    }
    tail_ = nullptr;
    HandlerRegistry::teardown();
}

} // namespace zt
