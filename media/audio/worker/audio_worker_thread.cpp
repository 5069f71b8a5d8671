/*
 * Runs one background thread that gives handed-over instances back to their voices. A request
 * travels through the message queue to onMessage, which runs on the worker and adds the instance
 * to the retire list; the loop then polls that list until each instance reports itself drained.
 * Only the loop and what it calls use the list, so it needs no lock.
 */
#include "media/audio/worker/audio_worker_thread.h"

#include <utility>

#include "foundation/core/assert.h"
#include "host/kernel/sync.h"
#include "host/kernel/thread.h"

namespace zt {

namespace {

constexpr uint32_t drainPollMs = 10;
constexpr uint32_t idleWaitMs = 100;
constexpr uint32_t stopWaitMs = 1000;

// The parameter of message 1026.
class RetireRequest : public RefCountedObject {
public:
    explicit RetireRequest(RetirableInstance* retiring)
        : instance(retiring) {}
    RetirableInstance* instance;
};

Mutex* workerLock = nullptr;
AudioWorkerThread* worker = nullptr;

} // namespace

AudioWorkerThread::AudioWorkerThread()
    : Thread(String())
    , queue_(makeRef<MessageQueue>(MessageHandler{onMessage, this})) {}

Ref<AudioWorkerThread> AudioWorkerThread::create() {
    Ref<AudioWorkerThread> thread = Ref<AudioWorkerThread>::adopt(new AudioWorkerThread);
    if (thread->start())
        while (!thread->running_.load(std::memory_order_acquire) && thread->isRunning()) host::Sleep(0);
    return thread;
}

void AudioWorkerThread::onMessage(void* data, MessageQueue& queue, uint32_t id, RefCountedObject* parameter, bool&) {
    auto* self = static_cast<AudioWorkerThread*>(data);
    if (id == audioWorkerStopMessage) {
        // The pass also ends when the queue is empty, so stop_ tells execute which of the two it
        // was.
        self->stop_ = true;
        queue.setBreakFlag(true);
    } else if (id == audioWorkerRetireMessage) {
        if (auto* request = dynamic_cast<RetireRequest*>(parameter)) self->retireList_->add(request->instance);
    }
}

void AudioWorkerThread::removeRetired() {
    // Runs backwards so that a removal shifts only entries already visited.
    for (int32_t i = retireList_->count() - 1; i >= 0; --i) {
        auto* instance = static_cast<RetirableInstance*>(retireList_->get(i));
        if (!instance->isRetired()) continue;
        // The entry leaves the list first, because the voice frees the instance in the next call.
        retireList_->removeAt(i);
        instance->removeFromVoice();
    }
}

void AudioWorkerThread::execute() {
    stop_ = false;
    retireList_ = makeRef<ObjectList>();
    running_.store(true, std::memory_order_release);
    for (;;) {
        queue_->processUntilBreak();
        if (stop_) break;
        if (retireList_->count() > 0) {
            removeRetired();
            workerSleepMs(drainPollMs);
        } else {
            wake_->wait(idleWaitMs);
            // Reset before the next pass, not after it: senders post first and then set the event,
            // so a message that arrives around the reset is either found by that pass or ends the
            // next wait at once.
            wake_->reset();
        }
    }
    const int32_t left = retireList_->count();
    // The voices own the entries: the list lets go of them without freeing.
    retireList_->dropAll();
    retireList_.reset();
    ZT_ASSERT(left == 0, "the audio worker stopped with instances still draining");
}

void AudioWorkerThread::teardown() {
    queue_->post(audioWorkerStopMessage, nullptr);
    wake_->set();
    if (!waitFor(stopWaitMs)) {
        kill();
        // The body still uses the queue and the event: they go only once it has ended.
        waitFor(host::INFINITE);
    }
    queue_.reset();
    wake_.reset();
    Thread::teardown();
}

AudioWorkerThread& audioWorker() {
    ZT_ASSERT(workerLock != nullptr, "the audio worker module has not started");
    // Held while the thread starts, so two first callers get one worker; the body must not call
    // this before it sets running_, or both would wait.
    MutexGuard guard(*workerLock);
    if (!worker) worker = AudioWorkerThread::create().detach();
    return *worker;
}

void retireInstance(AudioWorkerThread& thread, RetirableInstance* instance) {
    // The message frees the request but not the instance, which the request only points to.
    thread.queue().post(audioWorkerRetireMessage, new RetireRequest(instance));
    thread.wakeEvent().set();
}

void startAudioWorkerModule() {
    workerLock = new Mutex;
}

void stopAudioWorkerModule() {
    RefCountedObject::free(std::exchange(worker, nullptr));
    RefCountedObject::free(std::exchange(workerLock, nullptr));
}

} // namespace zt
