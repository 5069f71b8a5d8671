#pragma once
// Timers run a callback on the main thread every so many milliseconds, without a window timer
// per object: enabled timers are entries of one scheduler, driven by one tick source. The
// standard source is a worker thread that keeps at most one tick waiting in the call queue, so
// a busy main thread counts missed periods instead of piling up ticks.
#include <cstdint>

#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "platform/loop/call_queue.h"

namespace zt {

class TimerEntry;

struct TimerCallback {
    void (*function)(void* data, TimerEntry* entry) = nullptr;
    void* data = nullptr;
};

class TimerEntry : public RefCountedObject {
public:
    int32_t interval = 0;
    TimerCallback callback;
    // Periods elapsed since the entry was made, called or skipped.
    int32_t total = 0;
    // Periods skipped before the latest call.
    int32_t missed = 0;
    // 1 while scheduled, 2 while being called; the entry goes at 0.
    int32_t useCount = 0;
    // Low 32 bits of the millisecond clock; compared as signed differences.
    int32_t start = 0;
    int32_t due = 0;

private:
    friend class TimerScheduler;
    uint32_t visitedInTick = 0;
};

// Embedded in its owner, which disables it before it goes. Zero-initialised means disabled.
struct Timer {
    TimerEntry* entry = nullptr;
    TimerCallback callback;
    int32_t interval = 0;

    void setEnabled(bool on);
    bool isEnabled() const { return entry != nullptr; }
    void stop();
    // Both restart an enabled timer, so that its period begins anew.
    void setCallback(TimerCallback value);
    void setInterval(int32_t milliseconds);
};

class TickSource;

struct TickCallback {
    void (*function)(void* data, TickSource* source) = nullptr;
    void* data = nullptr;
};

class TickSource : public RefCountedObject {
public:
    explicit TickSource(uint32_t defaultInterval)
        : interval_(defaultInterval) {}
    virtual void setRunning(bool on);
    virtual void setInterval(uint32_t milliseconds);
    virtual void setTickCallback(TickCallback callback);
    // Makes the current settings effective.
    virtual void apply() {}
    bool running() const { return running_; }
    uint32_t interval() const { return interval_; }
    const TickCallback& tickCallback() const { return tickCallback_; }

protected:
    void teardown() override;

private:
    uint32_t interval_;
    bool running_ = false;
    TickCallback tickCallback_;
};

class TimerScheduler : public RefCountedObject {
public:
    TimerScheduler();
    // Null for a non-positive interval or a callback without a function.
    TimerEntry* addTimer(TimerCallback callback, int32_t interval);
    // Drops one hold; the last one takes the entry out and clears the holder.
    void removeTimer(TimerEntry*& holder);
    void onTick();
    TickSource* tickSource() const { return tickSource_.get(); }
    ObjectList* timers() const { return timers_; }

protected:
    void teardown() override;

private:
    // The next entry of the list this tick has not called yet.
    TimerEntry* nextUnvisited(uint32_t tick);

    Ref<TickSource> tickSource_;
    ObjectList* timers_ = nullptr;
    int32_t nextDue_ = -1;
    uint32_t ticks_ = 0;
};

// A worker thread that sleeps for the interval and posts one tick message at a time.
class ThreadTickSource : public TickSource {
public:
    static constexpr uint32_t defaultInterval = 1000;
    // A tick id of -1 takes a fresh id of the queue; a stop id of -1 means none.
    ThreadTickSource(CallQueue* queue, int32_t stopId, int32_t tickId);
    void apply() override;
    // After a stop the source never ticks again.
    void stop();
    int32_t tickId() const { return tickId_; }
    bool tickPending();

protected:
    void teardown() override;

private:
    struct Worker;
    static void onTickMessage(void* data, RefCountedObject* sender, uint32_t id, RefCountedObject* payload);
    static void tickFromThread(ThreadTickSource* source);

    Worker* worker_ = nullptr;
    CallQueue* queue_ = nullptr;
    int32_t tickId_ = 0;
    int32_t stopId_ = -1;
    bool tickPending_ = false;
};

extern TickSource* (*tickSourceFactory)();
extern TimerScheduler* timerScheduler;

// A thread tick source on the application, stopped by the end-of-loop broadcast.
TickSource* createApplicationTickSource();
void finishTimers();

} // namespace zt
