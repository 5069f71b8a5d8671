#pragma once
// Threads in the shape of the Win32 thread API, over std::thread. A thread handle is waitable
// (sync.h) and signalled once the thread has ended, after the mutexes it still owned were
// abandoned. Linux offers no safe way to stop or pause another thread, so SuspendThread and
// TerminateThread are absent; CREATE_SUSPENDED holds the new thread at a start gate that
// ResumeThread opens.
#include <cstdint>

#include "host/kernel/files.h"

namespace host {

using LPTHREAD_START_ROUTINE = uint32_t (*)(void* parameter);

constexpr uint32_t CREATE_SUSPENDED = 4;
constexpr uint32_t STILL_ACTIVE = 259;

// 0 on failure (ERROR_NOT_ENOUGH_MEMORY). The stack size and the attributes are not used.
HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes, uint64_t stackSize, LPTHREAD_START_ROUTINE start, void* parameter,
                    uint32_t flags, uint32_t* threadId);
// The previous suspend count: 1 when the start gate was closed (it is open now), else 0;
// 0xFFFFFFFF for a handle that is not a thread.
uint32_t ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then the start routine's result.
bool GetExitCodeThread(HANDLE thread, uint32_t* exitCode);
// The thread's id, 0 for a handle that is not a thread.
uint32_t GetThreadId(HANDLE thread);

// Ids are handed out in order from 1 as threads first ask for theirs, or at creation; never 0.
uint32_t GetCurrentThreadId();

// Sleep(0) gives up the rest of the time slice. Other sleeps run on the test clock while one is
// installed (host/kernel/fake_clock.h).
void Sleep(uint32_t milliseconds);

struct SYSTEM_INFO {
    uint32_t dwNumberOfProcessors;
};
void GetSystemInfo(SYSTEM_INFO* info);

} // namespace host
