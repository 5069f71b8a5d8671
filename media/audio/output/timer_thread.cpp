#include "media/audio/output/timer_thread.h"

#include "foundation/core/errors.h"
#include "foundation/logging/logging.h"
#include "host/kernel/errors.h"
#include "host/kernel/sync.h"
#include "host/kernel/thread.h"
#include "host/winsys/libraries.h"
#include "media/media_texts.h"

namespace zt {

namespace {

constexpr uint32_t tickIntervalMs = 100;
// How long destroy waits for the thread before it counts as stuck.
constexpr uint32_t stopWaitMs = 1000;

host::HMODULE soundLibrary = 0;
host::DirectSoundCreate8Proc soundCreate = nullptr;

} // namespace

TimerThread::TimerThread(Callback start, Callback tick, void* context)
    : tick_(tick)
    , start_(start)
    , context_(context) {
    stopEvent_ = host::CreateEventW(nullptr, false, false, nullptr);
    wakeEvent_ = host::CreateEventW(nullptr, false, false, nullptr);
    if (stopEvent_ && wakeEvent_)
        thread_ = host::CreateThread(nullptr, 0, body, this, host::CREATE_SUSPENDED, &threadId_);
    if (!thread_) {
        const int32_t code = static_cast<int32_t>(host::GetLastError());
        if (stopEvent_) host::CloseHandle(stopEvent_);
        if (wakeEvent_) host::CloseHandle(wakeEvent_);
        throw OSError(code);
    }
}

TimerThread::~TimerThread() {
    destroy();
}

void TimerThread::resume() {
    host::ResumeThread(thread_);
}

void TimerThread::wake() {
    host::SetEvent(wakeEvent_);
}

uint32_t TimerThread::body(void* self) {
    auto* timer = static_cast<TimerThread*>(self);
    // Destroyed before it was resumed: the start callback must not run any more.
    if (host::WaitForSingleObject(timer->stopEvent_, 0) == host::WAIT_OBJECT_0) return 0;
    if (timer->start_) timer->start_(timer->context_);
    const host::HANDLE events[] = {timer->stopEvent_, timer->wakeEvent_};
    while (host::WaitForMultipleObjects(2, events, false, tickIntervalMs) != host::WAIT_OBJECT_0)
        if (timer->tick_) timer->tick_(timer->context_);
    return 0;
}

void TimerThread::destroy() {
    host::SetEvent(stopEvent_);
    // A thread still held at its start has to run to see the stop; it then ends at once.
    host::ResumeThread(thread_);
    if (host::WaitForSingleObject(thread_, stopWaitMs) != host::WAIT_OBJECT_0) {
        // The thread cannot be ended from outside here, and it runs on this object: the broken
        // contract is logged and the thread awaited.
        currentLogger()->log(mediaTexts::logTimerThreadStuck);
        host::WaitForSingleObject(thread_, host::INFINITE);
    }
    host::CloseHandle(thread_);
    host::CloseHandle(stopEvent_);
    host::CloseHandle(wakeEvent_);
}

host::DirectSoundCreate8Proc runtimeSoundCreateFunction() {
    return soundCreate;
}

void startSoundTimerModule() {
    soundLibrary = host::LoadLibraryW(mediaTexts::soundLibraryName);
    if (soundLibrary)
        soundCreate = reinterpret_cast<host::DirectSoundCreate8Proc>(
            host::GetProcAddress(soundLibrary, mediaTexts::soundCreateEntryName));
}

void stopSoundTimerModule() {
    soundCreate = nullptr;
    if (soundLibrary) host::FreeLibrary(soundLibrary);
    soundLibrary = 0;
}

} // namespace zt
