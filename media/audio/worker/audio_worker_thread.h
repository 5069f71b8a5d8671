#pragma once
// Playback instances end on the output streams' timer threads, inside a stream's lock, where they
// cannot free themselves. They are handed to the one audio worker, which keeps them until their
// queued sound has drained and then gives each back to its voice, which frees it. The worker
// polls every 10 ms while instances drain and sleeps on its wake event otherwise.
#include <atomic>
#include <cstdint>

#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "foundation/threads/sync.h"
#include "foundation/threads/thread.h"
#include "media/audio/worker/message_queue.h"

namespace zt {

// What the worker keeps until its sound has drained: a playback instance. Its voice owns it; the
// worker only holds it until it gives it back.
class RetirableInstance : public RefCountedObject {
public:
    // True once the instance's queued sound has been heard.
    virtual bool isRetired() = 0;
    // Gives the instance back to its voice (Voice::removeInstance), which frees it. Called on the
    // worker thread.
    virtual void removeFromVoice() = 0;
};

// Ends the worker's loop; no later message of the pass is handled.
inline constexpr uint32_t audioWorkerStopMessage = 1025;
// Its parameter carries one RetirableInstance, which joins the retire list.
inline constexpr uint32_t audioWorkerRetireMessage = 1026;

class AudioWorkerThread : public Thread {
public:
    // Starts the thread and returns once its body runs (or the thread could not start).
    static Ref<AudioWorkerThread> create();

    MessageQueue& queue() { return *queue_; }
    Event& wakeEvent() { return *wake_; }

protected:
    void execute() override;
    // Stops the thread: the stop message, then up to 1000 ms for it to end.
    void teardown() override;

private:
    AudioWorkerThread();
    static void onMessage(void* data, MessageQueue& queue, uint32_t id, RefCountedObject* parameter, bool& handled);
    // Gives back every drained instance, newest entry first.
    void removeRetired();

    std::atomic<bool> running_{false};
    Ref<MessageQueue> queue_;
    bool stop_ = false;
    // The instances handed over, in order; owned by the body, the entries by their voices.
    Ref<ObjectList> retireList_;
    Ref<Event> wake_ = makeRef<Event>();
};

// The process-wide worker, made on first use.
AudioWorkerThread& audioWorker();
// Hands the instance to the worker (message 1026) and wakes it.
void retireInstance(AudioWorkerThread& worker, RetirableInstance* instance);

// The lock that guards making the worker; the end stops and frees the worker, then the lock.
void startAudioWorkerModule();
void stopAudioWorkerModule();

} // namespace zt
