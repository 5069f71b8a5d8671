#pragma once
// Worker objects: work that runs on a thread of its own while the owner keeps using the object.
// Owner and worker share one lock that a thread may take recursively, hand over (yieldLock) or
// let go of for a while (yieldFor); the run state says whether the work has started and ended.
#include <atomic>
#include <cstdint>
#include <functional>

#include "foundation/containers/keyed_list.h"
#include "foundation/threads/sync.h"
#include "foundation/threads/thread.h"

namespace zt {

class WorkerThread;

// The work a worker object's thread runs, bound to its object.
using WorkerMethod = std::function<void()>;

class WorkerObject : public RefCountedObject {
public:
    enum RunState : int32_t { notStarted = 0, startPending = 1, running = 2, finished = 3 };

    WorkerObject();

    // Takes the shared lock; nested calls on the holding thread only count.
    virtual void lock();
    void unlock();
    // The holder hands the lock to a thread waiting for it and takes it back once that thread
    // has had it.
    void yieldLock();
    // The holder lets go of the lock for ms milliseconds.
    void yieldFor(uint32_t ms);
    // Work handed in from outside; the base takes none.
    virtual bool submit(intptr_t value, RefCountedObject* object);
    // What callOnceLocked runs once; the base does nothing.
    virtual void runOnce();

    // Starts the method on a new thread; with takeLockFirst the thread takes the lock before
    // the method runs. False when a thread exists already (an object starts once).
    bool start(WorkerMethod method, bool takeLockFirst);
    // Returns holding the lock, once the thread has taken it.
    void waitUntilStarted();
    void waitUntilFinished();
    void setFlagLocked();
    // Hands the work to submit only while no thread exists; work not taken is freed.
    bool offerWhenIdle(intptr_t value, RefCountedObject* object);

    int32_t runState() const { return runState_.load(std::memory_order_acquire); }
    bool flag() const { return flag_; }
    WorkerThread* thread() const { return thread_; }

protected:
    // Frees the thread (stopping it) after the locks; on its own thread, the thread is left to
    // free itself as it ends.
    void teardown() override;

private:
    friend class WorkerThread;
    friend bool attachWorkerThread(WorkerThread* thread, WorkerObject* object);
    friend void callOnceLocked(WorkerObject* object);
    void releaseSyncObjects();
    void takeMutex();
    // Takes the mutex back after a yield with the holder's saved depth.
    void retake(int32_t depth);

    Mutex* lockMutex_ = nullptr;
    CriticalSection* yieldGuard_ = nullptr;
    int32_t lockDepth_ = 0;
    Event* takenEvent_ = nullptr;
    WorkerThread* thread_ = nullptr;
    std::atomic<int32_t> runState_{notStarted};
    bool flag_ = false;
};

// Holds a worker object's shared lock for a scope.
class WorkerLockGuard {
public:
    explicit WorkerLockGuard(WorkerObject& object)
        : object_(object) {
        object_.lock();
    }
    ~WorkerLockGuard() { object_.unlock(); }
    WorkerLockGuard(const WorkerLockGuard&) = delete;
    WorkerLockGuard& operator=(const WorkerLockGuard&) = delete;

private:
    WorkerObject& object_;
};

// Runs one method of a worker object, holding a reference to the object while attached.
class WorkerThread : public Thread {
public:
    WorkerThread(String name, WorkerMethod method);
    WorkerObject* object() const { return object_; }
    bool hasMethod() const { return static_cast<bool>(method_); }

protected:
    void execute() override;
    // A thread refused at start still finishes the object, so that its owner stops waiting.
    void startRefused() override;

private:
    friend bool attachWorkerThread(WorkerThread* thread, WorkerObject* object);
    // Marks the object finished, detaches it and drops the thread's reference to it.
    void finish(bool locked);

    WorkerObject* object_ = nullptr;
    WorkerMethod method_;
};

// Under the object's lock, runs runOnce the first time only (the object's flag records it).
void callOnceLocked(WorkerObject* object);
bool attachWorkerThread(WorkerThread* thread, WorkerObject* object);
// Worker objects whose thread was started and whose teardown has not run yet.
int32_t runningWorkerCount();
// Polls the running count every 10 ms until it is 0 or ms have passed; returns the count left.
int32_t waitForWorkers(uint32_t ms);

// A worker object whose result is a keyed list.
class KeyedListWorker : public WorkerObject {
public:
    void requestAndWait(intptr_t value, RefCountedObject* object);
    // Under the lock, replaces the result's entries (releasing their values) with the list's.
    void setResult(KeyedList& list);
    // Null until a result was set.
    KeyedList* result() const { return result_; }

protected:
    void teardown() override;

private:
    KeyedList* result_ = nullptr;
};

void stopWorkerModule();

} // namespace zt
