/*
 * Carries messages to the thread that processes them, with a null list as the mark of a closed
 * queue. A message enters under the lock, is popped alone, dispatched with the lock released, and
 * then finished, which wakes its sender and drops the queue's reference. Closing finishes whatever
 * is still queued without dispatching it.
 */
#include "media/audio/worker/message_queue.h"

#include <exception>
#include <utility>

#include "foundation/logging/logging.h"
#include "foundation/text/utf16.h"
#include "host/kernel/sync.h"
#include "media/media_texts.h"

namespace zt {

namespace {

constexpr int32_t queueBuckets = 1024;
constexpr uint32_t firstId = 1;

} // namespace

void QueuedMessage::finish() {
    if (reply) reply->set();
    free();
}

void QueuedMessage::teardown() {
    RefCountedObject::free(std::exchange(parameter, nullptr));
    reply.reset();
    RefCountedObject::teardown();
}

MessageQueue::MessageQueue(MessageHandler handler)
    : HandlerRegistry(queueBuckets, firstId)
    , handler_(handler) {}

bool MessageQueue::enqueue(QueuedMessage* message, bool waitingSender) {
    MutexGuard guard(*lock_);
    if (!items_) return false;
    items_->add(message);
    messageQueued(waitingSender);
    return true;
}

void MessageQueue::post(uint32_t id, RefCountedObject* parameter) {
    if (isClosed()) {
        RefCountedObject::free(parameter);
        return;
    }
    auto* message = new QueuedMessage(id, parameter, nullptr);
    // Closed meanwhile: releasing the message frees the parameter.
    if (!enqueue(message, false)) message->free();
}

void MessageQueue::send(uint32_t id, RefCountedObject* parameter) {
    if (isClosed()) return;
    auto* message = new QueuedMessage(id, parameter, makeRef<Event>());
    // The sender's own reference, kept until it has read the answer.
    message->addRef();
    // When refused, dropping the event skips the wait, and this free gives up the reference meant
    // for the queue, leaving the sender's.
    if (!enqueue(message, true)) {
        message->reply.reset();
        message->free();
    }
    if (message->reply) message->reply->wait(host::INFINITE);
    // Cleared before the sender's reference goes, so the caller keeps its object whichever side
    // releases the message last.
    message->parameter = nullptr;
    message->free();
}

Ref<QueuedMessage> MessageQueue::pop() {
    MutexGuard guard(*lock_);
    if (!items_ || items_->count() == 0) return nullptr;
    return Ref<QueuedMessage>::adopt(static_cast<QueuedMessage*>(items_->extract(0)));
}

void MessageQueue::process(bool honourBreak) {
    // A break left from an earlier pass must not stop this one, so the flag counts only when set
    // during the pass.
    if (honourBreak) breakFlag_ = false;
    while (!(honourBreak && breakFlag_)) {
        Ref<QueuedMessage> message = pop();
        if (!message) return;
        // The lock is free here, so a handler may post, and its message is handled in this same
        // pass unless a break comes first.
        dispatch(this, message->id, message->parameter);
        message.detach()->finish();
    }
}

void MessageQueue::processAll() {
    process(false);
}

void MessageQueue::processUntilBreak() {
    process(true);
}

void MessageQueue::dispatch(RefCountedObject* sender, uint32_t id, RefCountedObject* parameter) {
    bool handled = false;
    if (handler_.function) {
        try {
            handler_.function(handler_.data, *this, id, parameter, handled);
        } catch (const std::exception& e) {
            currentLogger()->log(mediaTexts::logMessageHandlerFailed + utf8ToUtf16(e.what()));
        } catch (...) {
            currentLogger()->log(mediaTexts::logMessageHandlerFailed);
        }
    }
    // A handler that threw before setting handled still lets the registry's handlers run.
    if (!handled) HandlerRegistry::dispatch(sender, id, parameter);
}

void MessageQueue::clear() {
    Ref<ObjectList> items;
    {
        MutexGuard guard(*lock_);
        items = std::move(items_);
        if (items)
            for (int32_t i = 0; i < items->count(); ++i) static_cast<QueuedMessage*>(items->get(i))->finish();
    }
    // finish has already released each message, so the list must only forget them.
    if (items) items->dropAll();
    HandlerRegistry::clear();
}

bool MessageQueue::isClosed() {
    MutexGuard guard(*lock_);
    return !items_;
}

// An owner whose thread sleeps wakes it itself, as retireInstance does with the worker's event.
void MessageQueue::messageQueued(bool) {}

void MessageQueue::teardown() {
    clear();
    // The lock goes with the object: the registry's teardown clears once more.
    HandlerRegistry::teardown();
}

} // namespace zt
