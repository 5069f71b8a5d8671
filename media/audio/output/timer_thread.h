#pragma once
// TimerThread: a thread that runs a start callback once and then a tick callback every 100 ms or
// whenever it is woken, until it is destroyed. Each output stream refills its buffer from one.
// The callbacks run on the thread; their owner synchronises what they touch.
#include <cstdint>

#include "host/dsound/dsound.h"
#include "host/kernel/files.h"

namespace zt {

class TimerThread {
public:
    using Callback = void (*)(void* context);

    // Makes the two events and the thread, held at its start until resume. Fails with an
    // exception when the thread cannot be made.
    TimerThread(Callback start, Callback tick, void* context);
    // Stops the thread and waits for it (destroy).
    ~TimerThread();
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    void resume();
    // Runs the tick callback now rather than at the end of the current wait.
    void wake();

private:
    static uint32_t body(void* self);
    void destroy();

    host::HANDLE thread_ = 0;
    uint32_t threadId_ = 0;
    Callback tick_;
    Callback start_;
    void* context_;
    host::HANDLE stopEvent_ = 0;
    host::HANDLE wakeEvent_ = 0;
};

// The run-time create function of the sound output, looked up in the system's sound library at
// module start; null when the library or its entry is missing.
host::DirectSoundCreate8Proc runtimeSoundCreateFunction();

void startSoundTimerModule();
void stopSoundTimerModule();

} // namespace zt
