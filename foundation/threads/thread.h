#pragma once
// Threads as objects, and the process-wide count of worker threads that shutdown drains. A
// Thread's running state is observed through a lifetime lock that the thread takes at its start
// and never releases: once abandoned, the thread has ended.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "foundation/threads/sync.h"

namespace zt {

class Thread : public RefCountedObject {
public:
    explicit Thread(String name);

    // False while the thread runs; otherwise starts it afresh and answers whether it started.
    bool start();
    bool isRunning();
    // Whether the thread ended within ms (each of the two waits inside may take up to ms).
    bool waitFor(uint32_t ms);
    // A thread cannot be ended from outside here: a running one is logged and left to run.
    void kill();
    // Pausing a thread from outside is not possible either; the request is logged.
    void suspend();
    // Opens the start gate of a thread created suspended.
    void resume();
    // For a thread whose last owner lets go from inside execute: the thread frees this object
    // once its work has returned, instead of the owner freeing it under the running thread.
    void freeWhenEnded() { freeWhenEnded_.store(true, std::memory_order_release); }

    const String& name() const { return name_; }
    bool stopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
    uint32_t threadId() const { return threadId_; }
    // The thread's exit code: 0xFFFFFFFF before the first start, 259 while it runs.
    uint32_t exitCode() const;
    host::HANDLE handle() const { return handle_; }

protected:
    virtual void execute() = 0;
    // Sets the stop-requested flag; subclasses also wake their thread.
    virtual void requestStop();
    // Called on the new thread instead of execute when the process is closing; the base does
    // nothing.
    virtual void startRefused();
    // Stops the thread (stop request, up to 3000 ms), then frees the locks. Run on the thread
    // itself (its last reference dropped there), it skips the wait on itself.
    void teardown() override;

private:
    static uint32_t threadMain(void* self);
    uint32_t run();

    Ref<ThreadLock> lifetimeLock_;
    host::HANDLE handle_ = 0;
    std::atomic<bool> stopRequested_{false};
    Ref<Event> started_;
    String name_;
    uint32_t threadId_ = 0;
    std::atomic<bool> freeWhenEnded_{false};
};

// Called by Thread::start with the thread, its name and its id; null unless set.
using ThreadStartedHook = void (*)(Thread* thread, const String& name, uint32_t threadId);
extern ThreadStartedHook threadStartedHook;

// Logs what ended a thread's work: the exception's message, or null for a thrown object that is
// not an exception.
void logThreadFailure(const char* what);

// False once the process is closing; otherwise counts the calling thread as a worker.
bool enterWorkerThread();
void leaveWorkerThread();
// Marks the process closing and waits until no worker thread is counted; after timeoutMs it
// gives up (false) and leaves the global mutexes open, otherwise it closes them (true).
bool waitForWorkerThreads(uint32_t timeoutMs);
int32_t workerThreadCount();
bool processClosing();

bool isMainThread();
int32_t processorCount();
void workerSleepMs(uint32_t ms);
// Milliseconds of the system counter since the thread module started.
int32_t msSinceStart();

void startThreadModule();
void stopThreadModule();

} // namespace zt
