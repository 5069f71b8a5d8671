#pragma once
// Locks and events as objects: a recursive critical section, an owner-tracked mutex that reports
// when its last owner ended without unlocking, a manual-reset event, the lifetime lock of a
// thread and an atomic counter; and the process-wide global mutexes, plain handles kept in a
// registry so that shutdown can close them.
#include <atomic>
#include <cstdint>

#include "foundation/core/ref_counted_object.h"
#include "host/kernel/sync.h"

namespace zt {

class CriticalSection : public RefCountedObject {
public:
    CriticalSection();
    void enter();
    void leave();

protected:
    void teardown() override;

private:
    host::CRITICAL_SECTION section_;
};

// Enters a critical section for a scope.
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CriticalSection& section)
        : section_(section) {
        section_.enter();
    }
    ~CriticalSectionGuard() { section_.leave(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CriticalSection& section_;
};

class Mutex : public RefCountedObject {
public:
    Mutex();
    // Waits without limit. A mutex whose owner ended without unlocking is taken too and sets the
    // abandoned flag; a failed wait is an assertion failure.
    void lock();
    void unlock();
    bool abandoned() const { return abandoned_; }

protected:
    void teardown() override;

private:
    host::HANDLE handle_ = 0;
    bool abandoned_ = false;
};

// Holds a mutex for a scope.
class MutexGuard {
public:
    explicit MutexGuard(Mutex& mutex)
        : mutex_(mutex) {
        mutex_.lock();
    }
    ~MutexGuard() { mutex_.unlock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex& mutex_;
};

class Event : public RefCountedObject {
public:
    // Manual reset, not signalled.
    Event();
    bool set();
    bool reset();
    // True only when the event is set within ms (0xFFFFFFFF waits without limit).
    bool wait(uint32_t ms);

protected:
    void teardown() override;

private:
    host::HANDLE handle_ = 0;
};

// A mutex that a thread holds for its whole life: once found abandoned it stays the proof that
// its thread has ended, and every later attempt fails at once.
class ThreadLock : public RefCountedObject {
public:
    ThreadLock();
    bool tryAcquire(uint32_t ms, bool& abandoned);
    bool acquire();
    bool release();

protected:
    void teardown() override;

private:
    host::HANDLE handle_ = 0;
    bool abandoned_ = false;
};

class AtomicCounter : public RefCountedObject {
public:
    explicit AtomicCounter(int32_t initial = 0)
        : value_(initial) {}
    int32_t increment() { return value_.fetch_add(1, std::memory_order_acq_rel) + 1; }
    int32_t value() const { return value_.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> value_;
};

using GlobalMutex = host::HANDLE;

// Creates the mutex into the variable and registers it for closing at shutdown.
void createGlobalMutex(GlobalMutex& handle);
// An abandoned mutex counts as taken; a failed wait is an assertion failure.
void lockGlobalMutex(GlobalMutex handle);
void unlockGlobalMutex(GlobalMutex handle);
// Holds a global mutex for a scope: the lock is left on every path.
class GlobalMutexGuard {
public:
    explicit GlobalMutexGuard(GlobalMutex handle)
        : handle_(handle) {
        lockGlobalMutex(handle_);
    }
    ~GlobalMutexGuard() { unlockGlobalMutex(handle_); }
    GlobalMutexGuard(const GlobalMutexGuard&) = delete;
    GlobalMutexGuard& operator=(const GlobalMutexGuard&) = delete;

private:
    GlobalMutex handle_;
};

host::HANDLE createMutexHandle(host::SECURITY_ATTRIBUTES* attributes, bool initialOwner, const char16_t* name);
// How many handles the registry holds.
int32_t globalMutexCount();

// Closes the registered global mutexes, last registered first, and empties the registry.
void closeGlobalMutexes();

// Atomic compare-and-exchange on a pointer; returns the previous value.
void* compareExchangePointer(void** target, void* newValue, void* comparand);

} // namespace zt
