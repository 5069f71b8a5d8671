/*
 * Wraps kernel mutexes, events and critical sections in reference-counted objects whose
 * constructors create the system object and whose teardown releases it. Mutex and global mutex
 * waits share one helper that accepts abandonment as ownership, while ThreadLock does its own wait
 * because there abandonment means that the holding thread has ended. Global mutexes are bare
 * handles; each is also recorded in a registry with its own lock, so that one call at shutdown can
 * close them together. No thread may still use a global mutex once that call begins.
 */
#include "foundation/threads/sync.h"

#include <mutex>
#include <vector>

#include "foundation/core/assert.h"
#include "host/kernel/errors.h"

namespace zt {

namespace {

// Takes a mutex handle without limit; answers whether its previous owner had abandoned it.
bool waitForMutex(host::HANDLE handle) {
    const uint32_t result = host::WaitForSingleObject(handle, host::INFINITE);
    ZT_ASSERT(result == host::WAIT_OBJECT_0 || result == host::WAIT_ABANDONED,
              "mutex wait failed with result " + std::to_string(result));
    return result == host::WAIT_ABANDONED;
}

host::HANDLE newMutexHandle() {
    // Created without an owner, so that the creating thread has to lock it like everyone else.
    return createMutexHandle(nullptr, false, nullptr);
}

struct GlobalMutexRegistry {
    std::mutex lock;
    std::vector<host::HANDLE> handles;
};

GlobalMutexRegistry& globalMutexRegistry() {
    static GlobalMutexRegistry registry;
    return registry;
}

constexpr std::size_t globalMutexInitialCapacity = 16;

} // namespace

CriticalSection::CriticalSection() {
    host::InitializeCriticalSection(&section_);
}

void CriticalSection::enter() {
    host::EnterCriticalSection(&section_);
}

void CriticalSection::leave() {
    host::LeaveCriticalSection(&section_);
}

void CriticalSection::teardown() {
    host::DeleteCriticalSection(&section_);
    RefCountedObject::teardown();
}

Mutex::Mutex()
    : handle_(newMutexHandle()) {}

void Mutex::lock() {
    // The flag is sticky: later clean locks leave it set, so it tells that some owner once ended
    // while holding the mutex.
    if (waitForMutex(handle_)) abandoned_ = true;
}

void Mutex::unlock() {
    host::ReleaseMutex(handle_);
}

void Mutex::teardown() {
    host::CloseHandle(handle_);
    RefCountedObject::teardown();
}

Event::Event()
    : handle_(host::CreateEventW(nullptr, true, false, nullptr)) {}

bool Event::set() {
    return host::SetEvent(handle_);
}

bool Event::reset() {
    return host::ResetEvent(handle_);
}

bool Event::wait(uint32_t ms) {
    return host::WaitForSingleObject(handle_, ms) == host::WAIT_OBJECT_0;
}

void Event::teardown() {
    host::CloseHandle(handle_);
    RefCountedObject::teardown();
}

ThreadLock::ThreadLock()
    : handle_(newMutexHandle()) {}

bool ThreadLock::tryAcquire(uint32_t ms, bool& abandoned) {
    bool acquired = false;
    // A known abandoned lock is not waited on again. The kernel reports abandonment to one waiter
    // only; once that ownership is given back, the next wait would look like a normal success, so
    // the finding is kept in abandoned_.
    if (!abandoned_) {
        const uint32_t result = host::WaitForSingleObject(handle_, ms);
        acquired = result == host::WAIT_OBJECT_0 || result == host::WAIT_ABANDONED;
        if (result == host::WAIT_ABANDONED) abandoned_ = true;
        // The wait gave ownership of a lock whose thread has ended: give it back.
        if (abandoned_ && acquired) {
            host::ReleaseMutex(handle_);
            acquired = false;
        }
    }
    abandoned = abandoned_;
    return acquired;
}

bool ThreadLock::acquire() {
    bool abandoned = false;
    return tryAcquire(host::INFINITE, abandoned);
}

bool ThreadLock::release() {
    return host::ReleaseMutex(handle_);
}

void ThreadLock::teardown() {
    host::CloseHandle(handle_);
    RefCountedObject::teardown();
}

void createGlobalMutex(GlobalMutex& handle) {
    handle = newMutexHandle();
    auto& registry = globalMutexRegistry();
    std::lock_guard guard(registry.lock);
    // Zero capacity means the first registration, or the first after a close that gave the storage
    // back.
    if (registry.handles.capacity() == 0) registry.handles.reserve(globalMutexInitialCapacity);
    registry.handles.push_back(handle);
}

void lockGlobalMutex(GlobalMutex handle) {
    waitForMutex(handle);
}

void unlockGlobalMutex(GlobalMutex handle) {
    host::ReleaseMutex(handle);
}

host::HANDLE createMutexHandle(host::SECURITY_ATTRIBUTES* attributes, bool initialOwner, const char16_t* name) {
    return host::CreateMutexW(attributes, initialOwner, name);
}

int32_t globalMutexCount() {
    auto& registry = globalMutexRegistry();
    std::lock_guard guard(registry.lock);
    return static_cast<int32_t>(registry.handles.size());
}

void closeGlobalMutexes() {
    auto& registry = globalMutexRegistry();
    std::lock_guard guard(registry.lock);
    for (auto h = registry.handles.rbegin(); h != registry.handles.rend(); ++h) host::CloseHandle(*h);
    registry.handles.clear();
    registry.handles.shrink_to_fit();
}

void* compareExchangePointer(void** target, void* newValue, void* comparand) {
    std::atomic_ref<void*> slot(*target);
    // On failure the call writes the value it found into comparand; on success comparand already
    // equals the old value. Either way comparand ends as the previous value: with slot A,
    // comparand B and new value C, the slot stays A and A is returned.
    slot.compare_exchange_strong(comparand, newValue, std::memory_order_acq_rel);
    return comparand;
}

} // namespace zt
