/*
 * Runs one method per object on its own thread and lets owner and worker take turns under a shared
 * lock. Starting attaches a WorkerThread that holds a reference to the object; when the method
 * ends, the thread marks the object finished under the lock, detaches and drops that reference, so
 * the object's teardown may run on either side. Waiting owners loop on the run state and hand the
 * lock over between checks. The process-wide count covers objects from a successful start until
 * their teardown, not merely until the method returns.
 */
#include "foundation/threads/worker_object.h"

#include <exception>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/fixed_texts.h"
#include "foundation/text/utf16.h"
#include "host/kernel/sync.h"
#include "host/kernel/thread.h"

namespace zt {

namespace {

std::atomic<int32_t> runningWorkers{0};

constexpr uint32_t workerPollMs = 10;
// How long the module's end waits for running worker objects to be torn down.
constexpr uint32_t workerModuleWaitMs = 10000;

} // namespace

WorkerObject::WorkerObject()
    : lockMutex_(new Mutex)
    , yieldGuard_(new CriticalSection)
    , takenEvent_(new Event) {}

void WorkerObject::takeMutex() {
    lockMutex_->lock();
}

void WorkerObject::lock() {
    takeMutex();
    // The mutex itself counts nesting too; it is kept held exactly once, so that one release
    // hands it over.
    if (++lockDepth_ > 1) lockMutex_->unlock();
    takenEvent_->set();
}

void WorkerObject::unlock() {
    // Only the outermost unlock releases: after three nested locks the depth goes 3, 2, 1, 0 and
    // the mutex is let go at the last step.
    if (lockDepth_-- == 1) lockMutex_->unlock();
}

void WorkerObject::yieldLock() {
    yieldGuard_->enter();
    // Reset while the mutex is still held, so that the event can only be set again by a thread
    // that takes the lock after the release below. Resetting later could erase that signal and
    // leave the wait without an end.
    takenEvent_->reset();
    const int32_t depth = std::exchange(lockDepth_, 0);
    lockMutex_->unlock();
    // The guard is left before the mutex is retaken: the thread now holding the mutex may itself
    // call yieldLock and need the guard, and each would otherwise wait for the other.
    struct Retake {
        WorkerObject& self;
        int32_t depth;
        ~Retake() {
            self.yieldGuard_->leave();
            self.retake(depth);
        }
    } retake{*this, depth};
    host::Sleep(0);
    takenEvent_->wait(host::INFINITE);
}

void WorkerObject::yieldFor(uint32_t ms) {
    // The whole nesting is dropped at once and restored later: a depth of 2 becomes 0 during the
    // sleep and 2 again after it. Unlike yieldLock, this does not wait for another thread to take
    // the lock.
    const int32_t depth = std::exchange(lockDepth_, 0);
    lockMutex_->unlock();
    struct Retake {
        WorkerObject& self;
        int32_t depth;
        ~Retake() { self.retake(depth); }
    } retake{*this, depth};
    host::Sleep(ms);
}

void WorkerObject::retake(int32_t depth) {
    takeMutex();
    lockDepth_ = depth;
    takenEvent_->set();
}

bool WorkerObject::submit(intptr_t, RefCountedObject*) {
    return false;
}

void WorkerObject::runOnce() {}

bool WorkerObject::start(WorkerMethod method, bool takeLockFirst) {
    ZT_ASSERT(static_cast<bool>(method), "worker object started without a method");
    if (thread_) return false;
    // Stored before the thread exists, because execute reads it to decide whether to take the lock
    // first.
    runState_.store(takeLockFirst ? startPending : running, std::memory_order_release);
    auto* thread = new WorkerThread(String(texts::workerThreadPrefix) + utf8ToUtf16(className()), std::move(method));
    if (!attachWorkerThread(thread, this)) {
        thread->free();
        return false;
    }
    runningWorkers.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void WorkerObject::waitUntilStarted() {
    // The worker takes the lock before it stores running, and the caller gets the lock back only
    // after the worker yields or finishes, so the next check sees the new state. A refused start
    // stores finished and ends the loop too.
    lock();
    while (runState() == startPending) yieldLock();
}

void WorkerObject::waitUntilFinished() {
    // While the state is running under this lock, the worker has yet to finish, which requires the
    // lock; so each yield has a taker to wait for.
    lock();
    while (runState() == running) yieldLock();
    unlock();
}

void WorkerObject::setFlagLocked() {
    WorkerLockGuard guard(*this);
    flag_ = true;
}

bool WorkerObject::offerWhenIdle(intptr_t value, RefCountedObject* object) {
    bool taken = false;
    try {
        WorkerLockGuard guard(*this);
        // On true, the object's reference has passed to submit; on false or an exception it is
        // freed here.
        taken = !thread_ && submit(value, object);
    } catch (...) {
        RefCountedObject::free(object);
        throw;
    }
    if (!taken) RefCountedObject::free(object);
    return taken;
}

void WorkerObject::releaseSyncObjects() {
    RefCountedObject::free(lockMutex_);
    RefCountedObject::free(yieldGuard_);
    RefCountedObject::free(takenEvent_);
    lockMutex_ = nullptr;
    yieldGuard_ = nullptr;
    takenEvent_ = nullptr;
}

void WorkerObject::teardown() {
    releaseSyncObjects();
    if (WorkerThread* thread = std::exchange(thread_, nullptr)) {
        // An attached thread holds a reference, so teardown can come only after finish has cleared
        // the link. The thread may still be returning from finish, though, and freeing it from
        // another thread waits for its end.
        ZT_ASSERT(!thread->object(), "worker object torn down while its thread is attached");
        // Torn down by its own thread as the method ends: that thread is still running and
        // frees itself once it has ended.
        if (thread->threadId() == host::GetCurrentThreadId())
            thread->freeWhenEnded();
        else
            thread->free();
        runningWorkers.fetch_sub(1, std::memory_order_acq_rel);
    }
    RefCountedObject::teardown();
}

WorkerThread::WorkerThread(String name, WorkerMethod method)
    : Thread(std::move(name))
    , method_(std::move(method)) {}

void WorkerThread::execute() {
    WorkerObject* object = object_;
    if (!object) return;
    bool locked = false;
    if (object->runState() == WorkerObject::startPending) {
        object->lock();
        locked = true;
        object->runState_.store(WorkerObject::running, std::memory_order_release);
    }
    // Exceptions stop here so that finish still runs; otherwise an owner in waitUntilFinished
    // would wait forever. The thread's exit code is therefore 0 even when the method threw.
    try {
        method_();
    } catch (const std::exception& e) {
        logThreadFailure(e.what());
    } catch (...) {
        logThreadFailure(nullptr);
    }
    finish(locked);
}

void WorkerThread::startRefused() {
    if (object_) finish(false);
}

void WorkerThread::finish(bool locked) {
    WorkerObject* object = object_;
    if (!locked) object->lock();
    object->runState_.store(WorkerObject::finished, std::memory_order_release);
    // Detached under the lock and before the reference is dropped, because teardown asserts that
    // the link is gone.
    object_ = nullptr;
    object->unlock();
    // The last reference may be this one: the object is then torn down here, on its thread.
    object->free();
}

void callOnceLocked(WorkerObject* object) {
    WorkerLockGuard guard(*object);
    if (object->flag_) return;
    // Set before the call: a nested call on this thread passes the recursive lock and must return
    // at once. A runOnce that throws counts as done.
    object->flag_ = true;
    object->runOnce();
}

bool attachWorkerThread(WorkerThread* thread, WorkerObject* object) {
    ZT_ASSERT(thread && object && object->referenceCount() >= 1, "worker thread attached to a missing object");
    if (!thread->hasMethod()) return false;
    // The reference and both links must be in place before start, since the new thread can finish
    // and drop its reference before start returns. A failed start undoes them, leaving the thread
    // for the caller to free.
    object->addRef();
    thread->object_ = object;
    object->thread_ = thread;
    if (thread->start()) return true;
    thread->object_ = nullptr;
    object->thread_ = nullptr;
    object->free();
    return false;
}

int32_t runningWorkerCount() {
    return runningWorkers.load(std::memory_order_acquire);
}

int32_t waitForWorkers(uint32_t ms) {
    const int32_t begin = msSinceStart();
    int32_t left = runningWorkerCount();
    while (left > 0) {
        host::Sleep(workerPollMs);
        left = runningWorkerCount();
        // Checked after each sleep, so the wait can overrun: with ms 25 and exact sleeps it ends
        // at 30.
        if (static_cast<uint32_t>(msSinceStart() - begin) >= ms) break;
    }
    return left;
}

void KeyedListWorker::requestAndWait(intptr_t value, RefCountedObject* object) {
    submit(value, object);
    waitUntilFinished();
}

void KeyedListWorker::setResult(KeyedList& list) {
    WorkerLockGuard guard(*this);
    // The existing list is emptied and reused, so a pointer obtained from result() stays valid
    // until teardown.
    if (result_)
        result_->clearReleasingValues(true);
    else
        result_ = new KeyedList;
    result_->assign(list);
}

void KeyedListWorker::teardown() {
    if (result_) result_->clearReleasingValues(true);
    RefCountedObject::free(std::exchange(result_, nullptr));
    WorkerObject::teardown();
}

void stopWorkerModule() {
    // Workers left after the limit are not stopped; the returned count is ignored.
    waitForWorkers(workerModuleWaitMs);
}

} // namespace zt
