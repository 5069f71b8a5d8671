/*
 * Implements mutexes, events and waits in the Win32 manner over std::mutex and
 * std::condition_variable. A handle is looked up in one shared table for a counted reference to
 * its object, whose own lock then guards the state. tryTake decides whether a wait succeeds and
 * changes the state in the same step. A wait on one object sleeps on that object, while a wait on
 * several sleeps on a process-wide generation counter, so a change that can end a wait has to
 * notify both. Where both locks are needed, the object's is taken before the counter's.
 */
#include "host/kernel/sync.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/kernel/errors.h"
#include "host/kernel/thread.h"
#include "host/kernel/waitable.h"

namespace host {

namespace detail {

namespace {

// Waitable handles sit far above any file descriptor, so the two kinds never collide.
constexpr HANDLE firstWaitableHandle = HANDLE(1) << 40;
constexpr HANDLE handleStep = 4;

// The lock guards all the other members. Handles own their objects, while names only refer to
// them, so an object's name stops finding it once the last owner has let go.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<HANDLE, WaitablePtr> open;
    std::map<std::u16string, std::weak_ptr<Waitable>> named;
    HANDLE next = firstWaitableHandle;
};

HandleTable& handles() {
    static HandleTable table;
    return table;
}

// The mutexes the calling thread owns, given up as abandoned when the thread ends.
struct OwnedMutexes {
    std::vector<WaitablePtr> list;
    ~OwnedMutexes() { abandon(); }
    void abandon() {
        // Thread ids are never 0, so a free mutex can't be mistaken for one of this thread's.
        const uint32_t self = GetCurrentThreadId();
        for (const WaitablePtr& m : list) {
            std::lock_guard guard(m->lock);
            if (m->owner != self) continue;
            m->owner = 0;
            m->depth = 0;
            m->abandoned = true;
            m->changed.notify_all();
            noteWaitableChange();
        }
        list.clear();
    }
};

OwnedMutexes& ownedMutexes() {
    thread_local OwnedMutexes owned;
    return owned;
}

// The list holds counted references, so an owned mutex outlives its last handle until it is
// released or abandoned.
void forgetOwned(const Waitable* mutex) {
    std::erase_if(ownedMutexes().list, [mutex](const WaitablePtr& m) { return m.get() == mutex; });
}

// Takes the object for the caller when it is free; the caller holds object.lock.
bool tryTake(const WaitablePtr& object, uint32_t self, bool& abandoned) {
    switch (object->kind) {
    case Waitable::Kind::mutex:
        // The owner may take its mutex again without waiting. Two takes make depth 2 and need two
        // ReleaseMutex calls.
        if (object->owner == self) {
            ++object->depth;
            return true;
        }
        if (object->owner != 0) return false;
        object->owner = self;
        object->depth = 1;
        // Reading the flag also clears it, so only the first owner after the abandonment is told.
        abandoned = std::exchange(object->abandoned, false);
        ownedMutexes().list.push_back(object);
        return true;
    case Waitable::Kind::event:
        if (!object->signalled) return false;
        // An auto-reset event is used up by the wait it lets through; a manual-reset one stays
        // signalled for the others.
        if (!object->manualReset) object->signalled = false;
        return true;
    case Waitable::Kind::thread:
        return object->signalled;
    }
    return false;
}

WaitablePtr findAnyHandle(HANDLE handle) {
    auto& table = handles();
    std::lock_guard guard(table.lock);
    auto found = table.open.find(handle);
    return found == table.open.end() ? nullptr : found->second;
}

// Makes an object or opens the living one of that name, and returns a new handle either way. A
// null or empty name makes an unnamed object. A name in use by another kind gives 0 and
// ERROR_INVALID_HANDLE.
HANDLE createNamed(Waitable::Kind kind, const char16_t* name, bool& existed, const auto& configure) {
    existed = false;
    WaitablePtr object;
    if (name && *name) {
        auto& table = handles();
        std::lock_guard guard(table.lock);
        auto& slot = table.named[name];
        object = slot.lock();
        if (object && object->kind != kind) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        existed = object != nullptr;
        if (!object) {
            object = std::make_shared<Waitable>(kind);
            slot = object;
        }
    } else {
        object = std::make_shared<Waitable>(kind);
    }
    // An existing object keeps its settings and state; the caller's are ignored.
    if (!existed) configure(*object);
    // addHandle takes the table's lock itself, so the guard above must have ended by here.
    HANDLE handle = addHandle(object);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

} // namespace

// Tells whether a wait by this thread would succeed, without taking anything. The answer may be
// out of date once the lock is released.
bool wouldTake(Waitable& object, uint32_t thread) {
    std::lock_guard guard(object.lock);
    if (object.kind == Waitable::Kind::mutex) return object.owner == 0 || object.owner == thread;
    return object.signalled;
}

// Every change of any object bumps the generation, so that a wait on several objects, which
// sleeps here rather than on one object, sees changes that came while it was looking at them.
struct AnyChange {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t generation = 0;
};

// Never destroyed: threads left running at exit may still signal their end through it.
AnyChange& anyChange() {
    static AnyChange* const change = new AnyChange;
    return *change;
}

// Callers may hold an object's lock here. Code that holds the counter's lock must therefore not
// take an object's lock, or the two could deadlock.
void noteWaitableChange() {
    AnyChange& change = anyChange();
    {
        std::lock_guard guard(change.lock);
        ++change.generation;
    }
    change.changed.notify_all();
}

HANDLE addHandle(WaitablePtr object) {
    auto& table = handles();
    std::lock_guard guard(table.lock);
    HANDLE handle = table.next;
    table.next += handleStep;
    table.open.emplace(handle, std::move(object));
    return handle;
}

// A handle of another kind is treated like an unknown one.
WaitablePtr findHandle(HANDLE handle, Waitable::Kind kind) {
    WaitablePtr object = findAnyHandle(handle);
    return object && object->kind == kind ? object : nullptr;
}

// Lets a thread give up its mutexes before its thread-local data is destroyed. The list is empty
// afterwards, so the destructor then finds nothing left to do.
void abandonOwnedMutexes() {
    ownedMutexes().abandon();
}

} // namespace detail

using detail::Waitable;
using detail::WaitablePtr;

// The lock exists only from here to DeleteCriticalSection; the enter, try and leave calls need it
// to be there.
void InitializeCriticalSection(CRITICAL_SECTION* section) {
    section->lock.emplace();
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    section->lock.reset();
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    section->lock->lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
    section->lock->unlock();
}

bool TryEnterCriticalSection(CRITICAL_SECTION* section) {
    return section->lock->try_lock();
}

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, bool initialOwner, const char16_t* name) {
    bool existed = false;
    HANDLE handle = detail::createNamed(Waitable::Kind::mutex, name, existed, [](Waitable&) {});
    // Ownership is taken through the handle so that the thread's list of owned mutexes knows it.
    if (handle && !existed && initialOwner) {
        WaitForSingleObject(handle, 0);
        // Clears whatever the wait left, so that success still reads as a newly made mutex.
        SetLastError(ERROR_SUCCESS);
    }
    return handle;
}

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, bool manualReset, bool initialState, const char16_t* name) {
    bool existed = false;
    return detail::createNamed(Waitable::Kind::event, name, existed, [&](Waitable& e) {
        e.manualReset = manualReset;
        e.signalled = initialState;
    });
}

bool ReleaseMutex(HANDLE mutex) {
    WaitablePtr object = detail::findHandle(mutex, Waitable::Kind::mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard guard(object->lock);
    // A free mutex has owner 0, so releasing it fails here too.
    if (object->owner != GetCurrentThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return false;
    }
    if (--object->depth == 0) {
        object->owner = 0;
        // The local reference keeps the object alive while its lock is held, even if the list held
        // the last other one.
        detail::forgetOwned(object.get());
        object->changed.notify_all();
        detail::noteWaitableChange();
    }
    return true;
}

namespace {

bool setEventState(HANDLE event, bool signalled) {
    WaitablePtr object = detail::findHandle(event, Waitable::Kind::event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard guard(object->lock);
    object->signalled = signalled;
    // Resetting an event can't end a wait, so it wakes nobody.
    if (signalled) {
        object->changed.notify_all();
        detail::noteWaitableChange();
    }
    return true;
}

} // namespace

bool SetEvent(HANDLE event) {
    return setEventState(event, true);
}

bool ResetEvent(HANDLE event) {
    return setEventState(event, false);
}

// The counted reference keeps the object alive for the whole wait, even if its handle is closed
// meanwhile.
uint32_t WaitForSingleObject(HANDLE handle, uint32_t milliseconds) {
    WaitablePtr object = detail::findAnyHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const uint32_t self = GetCurrentThreadId();
    bool abandoned = false;
    // A wait of 0 and an endless one have no deadline to reach, so they skip the test clock.
    if (milliseconds != 0 && milliseconds != INFINITE)
        if (const std::shared_ptr<detail::FakeTime> fake = detail::activeFakeTime()) {
            std::unique_lock guard(object->lock);
            const bool taken = detail::waitOnFakeTime(*fake, object, guard, milliseconds,
                                                      [&] { return detail::tryTake(object, self, abandoned); });
            if (!taken) return WAIT_TIMEOUT;
            return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
        }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock guard(object->lock);
    // Waking is no promise: notify_all wakes every waiter, but an auto-reset event lets just one
    // through, so each has to try again.
    while (!detail::tryTake(object, self, abandoned)) {
        // After a timeout the object is tried once more, as it may have become free just as the
        // time ran out.
        if (milliseconds == INFINITE)
            object->changed.wait(guard);
        else if (object->changed.wait_until(guard, deadline) == std::cv_status::timeout &&
                 !detail::tryTake(object, self, abandoned))
            return WAIT_TIMEOUT;
    }
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

uint32_t WaitForMultipleObjects(uint32_t count, const HANDLE* handles, bool waitAll, uint32_t milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles || waitAll) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<WaitablePtr> objects;
    objects.reserve(count);
    // All handles are resolved before any object is tried, so a bad one fails the call with
    // nothing taken.
    for (uint32_t i = 0; i < count; ++i) {
        WaitablePtr object = detail::findAnyHandle(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    const uint32_t self = GetCurrentThreadId();
    const std::shared_ptr<detail::FakeTime> fake =
        milliseconds != INFINITE && milliseconds != 0 ? detail::activeFakeTime() : std::shared_ptr<detail::FakeTime>();
    // The id of the wait on the test clock, 0 while none is under way.
    uint64_t fakeWait = 0;
    // The lowest index that is signalled wins, as each object is tried in order. A wait on the test
    // clock ends there while the object's lock is held, so that the clock never finds the wait
    // under way with its object already taken.
    auto takeAny = [&](uint32_t& result) {
        for (uint32_t i = 0; i < count; ++i) {
            bool abandoned = false;
            std::lock_guard guard(objects[i]->lock);
            if (detail::tryTake(objects[i], self, abandoned)) {
                // Zeroing the id keeps FakeWaitEnd from ending the same wait again.
                if (fakeWait != 0) detail::endFakeWait(*fake, std::exchange(fakeWait, 0));
                result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
                return true;
            }
        }
        return false;
    };
    detail::AnyChange& change = detail::anyChange();
    // The generation is read before the first look at the objects. If it is 5 here and an event is
    // set during that look, it becomes 6 and the sleep below returns at once.
    uint64_t seen = 0;
    {
        std::lock_guard guard(change.lock);
        seen = change.generation;
    }
    uint32_t result = WAIT_TIMEOUT;
    if (takeAny(result) || milliseconds == 0) return result;

    const uint64_t fakeDeadline = fake ? detail::beginFakeWait(*fake, milliseconds, objects, fakeWait) : 0;
    // The test clock counts the wait as under way until it returns, whichever way it returns.
    struct FakeWaitEnd {
        detail::FakeTime* time;
        // A reference, so that the destructor sees the id as takeAny left it.
        uint64_t& id;
        ~FakeWaitEnd() {
            if (time && id != 0) detail::endFakeWait(*time, id);
        }
    } fakeWaitEnd{fake.get(), fakeWait};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        {
            std::unique_lock guard(change.lock);
            auto moved = [&] { return change.generation != seen; };
            // On the test clock there is no real timeout, so even reaching the deadline has to
            // raise the generation to wake this wait.
            if (fake || milliseconds == INFINITE)
                change.changed.wait(guard, moved);
            else if (!change.changed.wait_until(guard, deadline, moved))
                return takeAny(result) ? result : WAIT_TIMEOUT;
            // Updated before the objects are tried again, so a change during that look starts
            // another round.
            seen = change.generation;
        }
        if (takeAny(result)) return result;
        // Checked after the objects, so one that is signalled by the deadline wins over the
        // timeout.
        if (fake && detail::fakeTimeReached(*fake, fakeDeadline)) return WAIT_TIMEOUT;
    }
}

// Tests the range only; a closed handle still passes.
bool isWaitableHandle(HANDLE handle) {
    return handle >= detail::firstWaitableHandle;
}

// Removes just this handle. Other handles to the object, and waits already under way on it, go on
// working.
bool closeWaitableHandle(HANDLE handle) {
    auto& table = detail::handles();
    std::lock_guard guard(table.lock);
    if (table.open.erase(handle) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

} // namespace host
