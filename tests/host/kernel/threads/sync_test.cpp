/*
 * Checks the kernel objects threads wait on: mutexes, events, critical sections and thread
 * handles, singly and several at a time. A test creates objects, lets another thread take or
 * signal them, and reads the outcome from the wait's result, with the last error giving the reason
 * for a failure. Zero time-outs serve as polls that show an object's state without blocking.
 * Threads are joined or waited for before the handles they use are closed.
 */
#include "host/kernel/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/kernel/errors.h"
#include "host/kernel/thread.h"

namespace host {
namespace {

// Runs f on another thread and waits for that thread to end.
template <typename F> void onOtherThread(F f) {
    // After join the thread has ended, so a mutex it still owned has lost its owner by the time
    // this returns.
    std::thread(f).join();
}

TEST(KernelMutex, OwnerEndingWithoutReleaseLeavesItAbandonedForTheNextWaiter) {
    HANDLE mutex = CreateMutexW(nullptr, false, nullptr);
    ASSERT_NE(mutex, 0);
    onOtherThread([&] { EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0); });
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    // The abandoning is reported once; the caller now owns it, recursively.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    // Two waits succeeded on this thread, the abandoned one included, so two releases are needed
    // to free the mutex.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    // A poll from another thread shows that both releases counted and that no trace of the
    // abandoning is left.
    onOtherThread([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(mutex));
    });
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(KernelMutex, HeldByAnotherThreadTimesOutAndOnlyTheOwnerReleases) {
    // The second argument makes the creating thread the owner from the start, so no wait is needed
    // before its release.
    HANDLE mutex = CreateMutexW(nullptr, true, nullptr);
    onOtherThread([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
        EXPECT_EQ(WaitForSingleObject(mutex, 5), WAIT_TIMEOUT);
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    });
    EXPECT_TRUE(ReleaseMutex(mutex));
    // The single hold is already given back, so even the former owner is refused.
    EXPECT_FALSE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(KernelMutex, ReleasedOwnershipWakesAWaiter) {
    HANDLE mutex = CreateMutexW(nullptr, true, nullptr);
    HANDLE taken = CreateEventW(nullptr, true, false, nullptr);
    std::thread waiter([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
        SetEvent(taken);
        ReleaseMutex(mutex);
    });
    // This holds whether or not the waiter has started: it cannot set the event before it gets the
    // mutex, which this thread still owns.
    EXPECT_EQ(WaitForSingleObject(taken, 0), WAIT_TIMEOUT);
    ReleaseMutex(mutex);
    EXPECT_EQ(WaitForSingleObject(taken, INFINITE), WAIT_OBJECT_0);
    // The waiter may still be releasing the mutex after it sets the event, so the handles stay
    // open until it has ended.
    waiter.join();
    CloseHandle(taken);
    CloseHandle(mutex);
}

TEST(KernelMutex, SameNameSharesTheObject) {
    HANDLE first = CreateMutexW(nullptr, true, u"zoetrope-test-shared");
    // The call succeeds for a new and for an existing name. The last error tells the two apart, so
    // it has to be read before another call changes it.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexW(nullptr, true, u"zoetrope-test-shared");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_NE(first, second);
    // The second handle leads to the same mutex, owned by the main thread, so a wait through it
    // from elsewhere times out.
    onOtherThread([&] { EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT); });
    // An event cannot take a mutex's name.
    EXPECT_EQ(CreateEventW(nullptr, true, false, u"zoetrope-test-shared"), 0);
    ReleaseMutex(first);
    CloseHandle(first);
    CloseHandle(second);
}

TEST(KernelEvent, ManualResetStaysSetAutoResetReleasesOneWait) {
    HANDLE manual = CreateEventW(nullptr, true, false, nullptr);
    // Automatic reset, and signalled from the start: the first wait below takes that signal and
    // the second finds nothing.
    HANDLE automatic = CreateEventW(nullptr, false, true, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    std::thread setter([&] { SetEvent(automatic); });
    // The order of the two threads does not matter, because an event set before the wait begins
    // stays set until a wait takes it.
    EXPECT_EQ(WaitForSingleObject(automatic, INFINITE), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(KernelHandles, UnknownOrClosedHandlesFail) {
    HANDLE event = CreateEventW(nullptr, true, true, nullptr);
    EXPECT_TRUE(isWaitableHandle(event));
    EXPECT_TRUE(CloseHandle(event));
    // A handle already closed, the zero handle and a value with just bit 50 set: all have to be
    // refused in the same way.
    for (HANDLE h : {event, HANDLE(0), HANDLE(1) << 50}) {
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(SetEvent(h));
        EXPECT_FALSE(ReleaseMutex(h));
    }
    EXPECT_FALSE(CloseHandle(event));
    HANDLE mutex = CreateMutexW(nullptr, false, nullptr);
    // Handles of one kind are not taken for another.
    EXPECT_FALSE(SetEvent(mutex));
    // ResumeThread answers the earlier suspend count, so failure needs a value outside the
    // ordinary counts.
    EXPECT_EQ(ResumeThread(mutex), 0xFFFFFFFFu);
    CloseHandle(mutex);
}

TEST(KernelCriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    // The owner enters a second time, so the section stays closed to others until it has been left
    // twice.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    onOtherThread([&] { EXPECT_FALSE(TryEnterCriticalSection(&section)); });
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    onOtherThread([&] {
        EXPECT_TRUE(TryEnterCriticalSection(&section));
        LeaveCriticalSection(&section);
    });
    DeleteCriticalSection(&section);
}

// Tests compare this with a value read beforehand and not with zero, since more than one test
// starts the routine. It is atomic because the created threads add to it.
std::atomic<int> startedRoutines{0};

// Hands its parameter back as the exit code, so a number packed into the pointer can be followed
// through the thread.
uint32_t countAndReturn(void* parameter) {
    startedRoutines.fetch_add(1);
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parameter));
}

TEST(KernelThread, HandleIsSignalledWithTheExitCodeOnceTheThreadEnds) {
    uint32_t id = 0;
    HANDLE thread = CreateThread(nullptr, 0, countAndReturn, reinterpret_cast<void*>(uintptr_t{42}), 0, &id);
    ASSERT_NE(thread, 0);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(thread), id);
    // The exit code is read after this wait. Before the thread ends it would be STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    uint32_t code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);
}

TEST(KernelThread, CreatedSuspendedWaitsAtItsGateUntilResumed) {
    const int before = startedRoutines.load();
    HANDLE thread = CreateThread(nullptr, 0, countAndReturn, nullptr, CREATE_SUSPENDED, nullptr);
    uint32_t code = 0;
    // A suspended thread has not ended, so its handle is unsignalled and its exit code reads
    // STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(startedRoutines.load(), before);
    // The answer is the suspend count before the call: 1 for the suspended thread, then 0 once
    // nothing holds it back.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(ResumeThread(thread), 0u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(startedRoutines.load(), before + 1);
    CloseHandle(thread);
}

// Takes the mutex and returns without releasing it, so the thread ends as its owner. The handle
// travels inside the pointer and is unpacked through intptr_t.
uint32_t holdMutex(void* mutex) {
    return WaitForSingleObject(static_cast<HANDLE>(reinterpret_cast<intptr_t>(mutex)), 0);
}

TEST(KernelThread, MutexesAreAbandonedBeforeTheThreadHandleIsSignalled) {
    HANDLE mutex = CreateMutexW(nullptr, false, nullptr);
    HANDLE thread =
        CreateThread(nullptr, 0, holdMutex, reinterpret_cast<void*>(static_cast<intptr_t>(mutex)), 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    // The zero time-out makes the order matter: were the thread's handle signalled before its
    // mutexes were given up, this poll could see WAIT_TIMEOUT.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    ReleaseMutex(mutex);
    CloseHandle(thread);
    CloseHandle(mutex);
}

TEST(KernelWaitMultiple, TakesOnlyTheLowestSignalledObject) {
    HANDLE first = CreateEventW(nullptr, false, false, nullptr);
    HANDLE second = CreateEventW(nullptr, false, false, nullptr);
    const HANDLE both[] = {first, second};
    EXPECT_EQ(WaitForMultipleObjects(2, both, false, 0), WAIT_TIMEOUT);
    // The events are set in reverse order to show that the place in the array decides, not the
    // time of signalling. The first wait answers index 0, the next index 1.
    SetEvent(second);
    SetEvent(first);
    EXPECT_EQ(WaitForMultipleObjects(2, both, false, 0), WAIT_OBJECT_0);
    // The second event was not taken with the first: it is still signalled.
    EXPECT_EQ(WaitForMultipleObjects(2, both, false, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, false, 0), WAIT_TIMEOUT);
    CloseHandle(first);
    CloseHandle(second);
}

TEST(KernelWaitMultiple, WakesWhenAnotherThreadSignalsAnyOfThem) {
    HANDLE stop = CreateEventW(nullptr, false, false, nullptr);
    HANDLE wake = CreateEventW(nullptr, false, false, nullptr);
    const HANDLE both[] = {stop, wake};
    std::thread signaller([&] { SetEvent(wake); });
    EXPECT_EQ(WaitForMultipleObjects(2, both, false, INFINITE), WAIT_OBJECT_0 + 1);
    signaller.join();
    std::thread ender([&] { SetEvent(stop); });
    // The same wake-up with a finite time-out. The event ends the wait, and the ten seconds are
    // just an upper limit.
    EXPECT_EQ(WaitForMultipleObjects(2, both, false, 10000), WAIT_OBJECT_0);
    ender.join();
    CloseHandle(stop);
    CloseHandle(wake);
}

TEST(KernelWaitMultiple, ReportsAnAbandonedMutexAndAThreadThatEnded) {
    HANDLE idle = CreateEventW(nullptr, true, false, nullptr);
    HANDLE mutex = CreateMutexW(nullptr, false, nullptr);
    onOtherThread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); });
    const HANDLE pair[] = {idle, mutex};
    // The index is added to the abandoned code as it is to the ordinary one: the mutex is at place
    // 1. The wait still gives ownership, so the release below succeeds.
    EXPECT_EQ(WaitForMultipleObjects(2, pair, false, INFINITE), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex));

    HANDLE thread = CreateThread(
        nullptr, 0, [](void*) -> uint32_t { return 7; }, nullptr, 0, nullptr);
    const HANDLE withThread[] = {idle, thread};
    EXPECT_EQ(WaitForMultipleObjects(2, withThread, false, INFINITE), WAIT_OBJECT_0 + 1);
    CloseHandle(thread);
    CloseHandle(mutex);
    CloseHandle(idle);
}

TEST(KernelWaitMultiple, RejectsBadArguments) {
    HANDLE event = CreateEventW(nullptr, true, true, nullptr);
    const HANDLE withUnknown[] = {event, HANDLE(12345)};
    struct Case {
        uint32_t count;
        const HANDLE* handles;
        bool waitAll;
        uint32_t error;
    };
    // The case above the maximum passes an array of two, so the count has to be refused before the
    // handles are read. The waitAll case has a valid handle in its one place, which leaves the
    // flag as the reason. The last case is well formed apart from the unknown second handle.
    for (const Case& c :
         {Case{0, withUnknown, false, ERROR_INVALID_PARAMETER},
          Case{MAXIMUM_WAIT_OBJECTS + 1, withUnknown, false, ERROR_INVALID_PARAMETER},
          Case{1, nullptr, false, ERROR_INVALID_PARAMETER}, Case{1, withUnknown, true, ERROR_INVALID_PARAMETER},
          Case{2, withUnknown, false, ERROR_INVALID_HANDLE}}) {
        // Clears what the previous case left, so an error code cannot carry over and satisfy the
        // check.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    CloseHandle(event);
}

TEST(KernelSystemInfo, ReportsTheProcessors) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
}

} // namespace
} // namespace host
