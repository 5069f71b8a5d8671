#pragma once
// Waitable objects in the shape of the Win32 synchronisation API, built on the C++ standard
// library: recursive critical sections, owner-tracked recursive mutexes that turn abandoned when
// their owning thread ends, manual- and auto-reset events, and waits with a time-out in
// milliseconds. Handles share the HANDLE space of the file API (host/kernel/files.h) and are
// closed with its CloseHandle; within this process a name makes a mutex or event shared.
#include <cstdint>
#include <mutex>
#include <optional>

#include "host/kernel/files.h"

namespace host {

constexpr uint32_t INFINITE = 0xFFFFFFFF;
constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_ABANDONED = 0x80;
constexpr uint32_t WAIT_ABANDONED_0 = WAIT_ABANDONED;
constexpr uint32_t MAXIMUM_WAIT_OBJECTS = 64;
// WAIT_TIMEOUT (258) is in host/kernel/errors.h.
constexpr uint32_t WAIT_FAILED = 0xFFFFFFFF;

struct CRITICAL_SECTION {
    std::optional<std::recursive_mutex> lock;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
bool TryEnterCriticalSection(CRITICAL_SECTION* section);

// 0 on failure. An existing name gives a new handle on the same object and ERROR_ALREADY_EXISTS
// (the initial owner flag is then ignored, as the name's first creator decided it).
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, bool initialOwner, const char16_t* name);
HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, bool manualReset, bool initialState, const char16_t* name);
// Fails with ERROR_NOT_OWNER unless the calling thread owns the mutex.
bool ReleaseMutex(HANDLE mutex);
bool SetEvent(HANDLE event);
bool ResetEvent(HANDLE event);
// WAIT_OBJECT_0, WAIT_ABANDONED (the mutex is now owned by the caller), WAIT_TIMEOUT, or
// WAIT_FAILED with ERROR_INVALID_HANDLE. A thread handle is signalled once its thread has ended.
// A time-out other than 0 and INFINITE runs on the test clock while one is installed
// (host/kernel/fake_clock.h).
uint32_t WaitForSingleObject(HANDLE object, uint32_t milliseconds);
// Waits for any one of count handles (1..MAXIMUM_WAIT_OBJECTS): WAIT_OBJECT_0 + i or
// WAIT_ABANDONED_0 + i for the lowest index i that was signalled (only that object is taken),
// WAIT_TIMEOUT, or WAIT_FAILED with ERROR_INVALID_HANDLE or ERROR_INVALID_PARAMETER. Waiting for
// all of them at once (waitAll) is not offered: it fails with ERROR_INVALID_PARAMETER. The
// time-out follows the test clock as WaitForSingleObject's does.
uint32_t WaitForMultipleObjects(uint32_t count, const HANDLE* handles, bool waitAll, uint32_t milliseconds);

// Whether a handle belongs to this API (and not to a file); CloseHandle dispatches on it.
bool isWaitableHandle(HANDLE handle);
bool closeWaitableHandle(HANDLE handle);

} // namespace host
