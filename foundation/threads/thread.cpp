/*
 * Runs a Thread object's work on a system thread and keeps the process-wide count that shutdown
 * drains. The new thread first registers as a worker, then takes the lifetime lock, signals the
 * started event and runs execute; its end abandons the lock, which is how other threads learn of
 * it. A thread that begins once the process is closing is refused and never takes the lock, so
 * state queries also consult the thread handle. startThreadModule must run before the main-thread
 * and elapsed-time queries mean anything.
 */
#include "foundation/threads/thread.h"

#include <atomic>
#include <exception>

#include "foundation/core/errors.h"
#include "foundation/fixed_texts.h"
#include "foundation/logging/logging.h"
#include "foundation/text/utf16.h"
#include "host/kernel/thread.h"
#include "host/kernel/time.h"

namespace zt {

ThreadStartedHook threadStartedHook = nullptr;

namespace {

constexpr uint32_t stopWaitMs = 3000;
// How long the module's end waits for worker threads before it leaves the global mutexes open.
constexpr uint32_t workerDrainMs = 5000;
constexpr uint32_t noExitCode = 0xFFFFFFFF;

std::atomic<int32_t> workers{0};
std::atomic<bool> closing{false};
uint32_t mainThreadId = 0;
uint32_t moduleStartMs = 0;

} // namespace

void logThreadFailure(const char* what) {
    logText(String(texts::threadFailed) + (what ? utf8ToUtf16(what) : String(texts::threadFailedUnknown)));
}

Thread::Thread(String name)
    : name_(std::move(name)) {}

bool Thread::start() {
    if (isRunning()) return false;
    // A restart needs a new lock, because an abandoned ThreadLock fails for good, and a new event,
    // because the old one stays set. Both must exist before CreateThread, since the new thread may
    // use them at once.
    lifetimeLock_ = makeRef<ThreadLock>();
    if (handle_) host::CloseHandle(handle_);
    stopRequested_.store(false, std::memory_order_release);
    started_ = makeRef<Event>();
    handle_ = host::CreateThread(nullptr, 0, threadMain, this, 0, &threadId_);
    if (!handle_) {
        threadId_ = 0;
        // Without the lock, isRunning answers false and waitFor answers true, as for a thread
        // never started.
        lifetimeLock_.reset();
        return false;
    }
    if (threadStartedHook) threadStartedHook(this, name_, threadId_);
    return true;
}

uint32_t Thread::threadMain(void* self) {
    return static_cast<Thread*>(self)->run();
}

uint32_t Thread::run() {
    const bool counted = enterWorkerThread();
    // The code stays 1 when a counted thread's work throws and becomes 0 when it returns; a
    // refused thread ends with 0.
    uint32_t exitCode = counted ? 1 : 0;
    try {
        if (!counted) {
            startRefused();
        } else {
            // The lock must be taken before the event is set: waitFor trusts the lock once it sees
            // the event, and would take a free lock for an ended thread.
            if (!lifetimeLock_->acquire()) raiseLibraryError<ThreadStartError>();
            started_->set();
            execute();
            exitCode = 0;
        }
    } catch (const std::exception& e) {
        logThreadFailure(e.what());
    } catch (...) {
        logThreadFailure(nullptr);
    }
    // The lifetime lock stays held: the thread ends with it, so waiters find it abandoned.
    if (counted) leaveWorkerThread();
    // The object may be gone after this call, so only the local exit code is used below.
    if (freeWhenEnded_.load(std::memory_order_acquire)) free();
    return exitCode;
}

bool Thread::isRunning() {
    if (!lifetimeLock_) return false;
    bool abandoned = false;
    // A query that briefly holds the lock only delays the starting thread, whose acquire has no
    // time limit. On the thread itself the recursive mutex is granted again, and the unsignalled
    // handle then gives true.
    if (lifetimeLock_->tryAcquire(0, abandoned)) {
        lifetimeLock_->release();
        // Not taken yet: the thread is starting, unless it was refused and has already ended.
        return host::WaitForSingleObject(handle_, 0) != host::WAIT_OBJECT_0;
    }
    return !abandoned;
}

bool Thread::waitFor(uint32_t ms) {
    if (!lifetimeLock_) return true;
    // Before the started event the thread may still be refused at start, and then never takes
    // its lifetime lock; its handle is signalled once it has ended either way.
    if (!started_->wait(0)) return host::WaitForSingleObject(handle_, ms) == host::WAIT_OBJECT_0;
    bool abandoned = false;
    const bool acquired = lifetimeLock_->tryAcquire(ms, abandoned);
    return acquired || abandoned;
}

void Thread::kill() {
    if (isRunning()) logText(String(texts::threadLeftRunning) + name_);
}

void Thread::suspend() {
    logText(String(texts::threadCannotSuspend) + name_);
}

void Thread::resume() {
    host::ResumeThread(handle_);
}

uint32_t Thread::exitCode() const {
    uint32_t code = noExitCode;
    if (handle_) host::GetExitCodeThread(handle_, &code);
    return code;
}

void Thread::requestStop() {
    stopRequested_.store(true, std::memory_order_release);
}

void Thread::startRefused() {}

void Thread::teardown() {
    // A thread that was never started, or failed to start, has no handle and nothing to stop.
    if (handle_ && host::GetCurrentThreadId() != threadId_) {
        requestStop();
        if (!waitFor(stopWaitMs)) {
            kill();
            // The thread still runs on this object, so it cannot be freed under it.
            logText(String(texts::threadWaitingForStop) + name_);
            waitFor(host::INFINITE);
        }
    }
    if (handle_) host::CloseHandle(handle_);
    handle_ = 0;
    lifetimeLock_.reset();
    started_.reset();
    RefCountedObject::teardown();
}

bool enterWorkerThread() {
    if (closing.load(std::memory_order_acquire)) return false;
    workers.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void leaveWorkerThread() {
    workers.fetch_sub(1, std::memory_order_acq_rel);
}

bool waitForWorkerThreads(uint32_t timeoutMs) {
    const uint32_t begin = host::timeGetTime();
    // Set before the count is read, so that threads starting from now on are refused while the
    // existing ones drain.
    closing.store(true, std::memory_order_release);
    while (workers.load(std::memory_order_acquire) > 0) {
        host::Sleep(0);
        // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 gives 32
        // ms.
        if (host::timeGetTime() - begin > timeoutMs) return false;
    }
    closeGlobalMutexes();
    return true;
}

int32_t workerThreadCount() {
    return workers.load(std::memory_order_acquire);
}

bool processClosing() {
    return closing.load(std::memory_order_acquire);
}

bool isMainThread() {
    return host::GetCurrentThreadId() == mainThreadId;
}

int32_t processorCount() {
    static const int32_t count = [] {
        host::SYSTEM_INFO info{};
        host::GetSystemInfo(&info);
        return info.dwNumberOfProcessors > 0 ? static_cast<int32_t>(info.dwNumberOfProcessors) : 1;
    }();
    return count;
}

void workerSleepMs(uint32_t ms) {
    host::Sleep(ms);
}

int32_t msSinceStart() {
    // As a signed value the result stays non-negative for 2^31 ms, about 24.8 days.
    return static_cast<int32_t>(host::timeGetTime() - moduleStartMs);
}

void startThreadModule() {
    moduleStartMs = host::timeGetTime();
    mainThreadId = host::GetCurrentThreadId();
}

void stopThreadModule() {
    waitForWorkerThreads(workerDrainMs);
}

} // namespace zt
