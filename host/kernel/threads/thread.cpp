/*
 * Runs Win32-style threads on detached std::thread objects, with the id, start gate and exit code
 * kept in one shared Waitable. CreateThread fills that object and hands it to runThread, which
 * waits at the gate, calls the start routine and publishes the result under the object's lock.
 * ResumeThread opens the gate, and the query functions reach the same object through the handle
 * table. While a test clock is installed, it is told of thread starts and ends, and Sleep runs on
 * its time.
 */
#include "host/kernel/thread.h"

#include <atomic>
#include <chrono>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "host/kernel/errors.h"
#include "host/kernel/sync.h"
#include "host/kernel/waitable.h"

namespace host {

using detail::Waitable;
using detail::WaitablePtr;

namespace {

std::atomic<uint32_t> lastThreadId{0};
// 0 means no id yet: runThread sets it for threads made here, and any other thread gets one on its
// first GetCurrentThreadId call.
thread_local uint32_t currentThreadId = 0;

uint32_t newThreadId() {
    // The first id is 0 + 1 = 1, which leaves 0 free to mean no thread. Relaxed order is enough
    // because only uniqueness matters.
    return lastThreadId.fetch_add(1, std::memory_order_relaxed) + 1;
}

void runThread(const WaitablePtr& thread, LPTHREAD_START_ROUTINE start, void* parameter) {
    currentThreadId = thread->threadId;
    {
        std::unique_lock guard(thread->lock);
        // The predicate also covers a ResumeThread that came before this wait began.
        thread->changed.wait(guard, [&] { return thread->gateOpen; });
    }
    const uint32_t code = start(parameter);
    if (const std::shared_ptr<detail::FakeTime> fake = detail::activeFakeTime())
        detail::noteThreadEnded(*fake, thread->threadId);
    // Waiters on the thread handle must find its mutexes already abandoned.
    detail::abandonOwnedMutexes();
    std::lock_guard guard(thread->lock);
    thread->exitCode = code;
    thread->signalled = true;
    thread->changed.notify_all();
    detail::noteWaitableChange();
}

} // namespace

HANDLE CreateThread(SECURITY_ATTRIBUTES*, uint64_t, LPTHREAD_START_ROUTINE start, void* parameter, uint32_t flags,
                    uint32_t* threadId) {
    auto thread = std::make_shared<Waitable>(Waitable::Kind::thread);
    thread->threadId = newThreadId();
    thread->exitCode = STILL_ACTIVE;
    thread->gateOpen = (flags & CREATE_SUSPENDED) == 0;
    // Known to the test clock before it runs, so that it is waited for until it blocks or ends.
    const std::shared_ptr<detail::FakeTime> fake = detail::activeFakeTime();
    if (fake) detail::noteThreadCreated(*fake, thread->threadId);
    auto failed = [&] {
        // Takes the id back out of the clock, which otherwise could not become idle while it waits
        // for a thread that never started.
        if (fake) detail::noteThreadEnded(*fake, thread->threadId);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return HANDLE{0};
    };
    try {
        // The new thread holds its own copy of the shared pointer, so the object lasts until
        // runThread is done, whatever becomes of the handle.
        std::thread(runThread, thread, start, parameter).detach();
    } catch (const std::system_error&) {
        return failed();
    } catch (const std::bad_alloc&) {
        return failed();
    }
    if (threadId) *threadId = thread->threadId;
    return detail::addHandle(thread);
}

uint32_t ResumeThread(HANDLE handle) {
    WaitablePtr thread = detail::findHandle(handle, Waitable::Kind::thread);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFF;
    }
    std::lock_guard guard(thread->lock);
    // The result is the suspend count before the call, here only 1 or 0: the first resume of a
    // suspended thread gives 1, a second gives 0.
    const bool wasClosed = !std::exchange(thread->gateOpen, true);
    thread->changed.notify_all();
    return wasClosed ? 1 : 0;
}

bool GetExitCodeThread(HANDLE handle, uint32_t* exitCode) {
    WaitablePtr thread = detail::findHandle(handle, Waitable::Kind::thread);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard guard(thread->lock);
    *exitCode = thread->exitCode;
    return true;
}

uint32_t GetThreadId(HANDLE handle) {
    WaitablePtr thread = detail::findHandle(handle, Waitable::Kind::thread);
    return thread ? thread->threadId : 0;
}

uint32_t GetCurrentThreadId() {
    if (currentThreadId == 0) currentThreadId = newThreadId();
    return currentThreadId;
}

void Sleep(uint32_t milliseconds) {
    // Zero only yields; it does not count as a block on the test clock.
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (const std::shared_ptr<detail::FakeTime> fake = detail::activeFakeTime())
        detail::sleepOnFakeTime(*fake, milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void GetSystemInfo(SYSTEM_INFO* info) {
    const unsigned count = std::thread::hardware_concurrency();
    info->dwNumberOfProcessors = count;
}

} // namespace host
