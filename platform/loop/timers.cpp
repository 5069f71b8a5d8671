/*
 * Runs the enabled timers from one scheduler, which is driven by one tick source. Enabling a timer
 * adds an entry and, where needed, sets and starts the source; its worker thread waits out the
 * interval and posts a message to the call queue, so that timer callbacks run on the queue's owner
 * thread and not on the worker. There onTick calls the entries that are due and may shorten the
 * source's interval. Settings shared with the worker are guarded by the worker's own lock.
 * Stopping the source waits for the thread before the handlers are removed.
 */
#include "platform/loop/timers.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/threads/clock.h"
#include "foundation/threads/sync.h"
#include "foundation/threads/worker_object.h"
#include "platform/loop/application.h"

namespace zt {

// Must be set before the first timer is enabled, as that creates the scheduler, which asks for a
// source.
TickSource* (*tickSourceFactory)() = nullptr;
TimerScheduler* timerScheduler = nullptr;

namespace {

constexpr uint32_t infinite = std::numeric_limits<uint32_t>::max();

// The low 32 bits of the millisecond clock.
int32_t now() {
    return static_cast<int32_t>(static_cast<uint32_t>(tickCountMs()));
}

// Signed distance on the wrapping 32-bit clock.
int32_t difference(int32_t later, int32_t earlier) {
    // Right across the wrap while the two times lie less than 2^31 ms apart: from 2147483640 to
    // -2147483640 is 16.
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

// An entry copies callback and interval when it is made, so a change reaches an enabled timer only
// through a new entry, and its wait begins anew.
void restart(Timer& timer) {
    if (!timer.isEnabled()) return;
    timer.stop();
    timer.setEnabled(true);
}

} // namespace

void Timer::setEnabled(bool on) {
    if (on == isEnabled()) return;
    if (!on) {
        stop();
        return;
    }
    // Such a timer simply stays off; no error is raised.
    if (!callback.function || interval == 0) return;
    if (!timerScheduler) timerScheduler = new TimerScheduler;
    entry = timerScheduler->addTimer(callback, interval);
}

void Timer::stop() {
    if (!entry) return;
    ZT_ASSERT(timerScheduler != nullptr, "enabled timer without a scheduler");
    // Inside its own callback the scheduler still holds the entry; the timer is off all the same.
    TimerEntry* held = std::exchange(entry, nullptr);
    timerScheduler->removeTimer(held);
}

void Timer::setCallback(TimerCallback value) {
    callback = value;
    restart(*this);
}

void Timer::setInterval(int32_t milliseconds) {
    // Setting the same interval again does not restart the wait.
    if (milliseconds == interval) return;
    interval = milliseconds;
    restart(*this);
}

void TickSource::setRunning(bool on) {
    if (on == running_) return;
    running_ = on;
    apply();
}

void TickSource::setInterval(uint32_t milliseconds) {
    if (milliseconds == interval_) return;
    interval_ = milliseconds;
    apply();
}

void TickSource::setTickCallback(TickCallback callback) {
    if (!callback.function && !tickCallback_.function) return;
    tickCallback_ = callback;
    apply();
}

void TickSource::teardown() {
    setRunning(false);
    RefCountedObject::teardown();
}

TimerScheduler::TimerScheduler() {
    ZT_ASSERT(tickSourceFactory != nullptr, "no tick source factory");
    timers_ = new ObjectList;
    tickSource_ = Ref<TickSource>::adopt(tickSourceFactory());
    tickSource_->setTickCallback({[](void* data, TickSource*) { static_cast<TimerScheduler*>(data)->onTick(); }, this});
}

TimerEntry* TimerScheduler::addTimer(TimerCallback callback, int32_t interval) {
    if (interval <= 0 || !callback.function) return nullptr;
    auto* entry = new TimerEntry;
    entry->interval = interval;
    entry->callback = callback;
    entry->start = now();
    entry->due = entry->start + interval;
    entry->useCount = 1;
    // Counts as visited already, so a timer enabled inside a callback is not called in the tick
    // that is running.
    entry->visitedInTick = ticks_;
    timers_->add(entry);
    if (!(tickSource_->running() && difference(nextDue_, entry->due) <= 0)) {
        tickSource_->setInterval(static_cast<uint32_t>(interval));
        nextDue_ = entry->due;
        tickSource_->setRunning(true);
    }
    return entry;
}

// The timer has one use and a running tick another. A timer stopped in its own callback therefore
// stays in the list until onTick gives up its use; only the last one unlinks the entry and clears
// the holder.
void TimerScheduler::removeTimer(TimerEntry*& holder) {
    ZT_ASSERT(holder != nullptr, "timer released twice");
    TimerEntry* entry = holder;
    if (--entry->useCount > 0) return;
    timers_->remove(entry);
    if (timers_->count() == 0) tickSource_->setRunning(false);
    entry->free();
    holder = nullptr;
}

TimerEntry* TimerScheduler::nextUnvisited(uint32_t tick) {
    for (int32_t i = 0; i < timers_->count(); ++i) {
        auto* entry = static_cast<TimerEntry*>(timers_->get(i));
        ZT_ASSERT(entry != nullptr, "empty slot in the timer list");
        if (entry->visitedInTick != tick) return entry;
    }
    return nullptr;
}

void TimerScheduler::onTick() {
    int32_t minWait = std::numeric_limits<int32_t>::max();
    int32_t current = now();
    // Each entry is called at most once per tick, whichever entries its callback stops: looking
    // for the next unvisited entry keeps the walk right when the list shifts under it.
    uint32_t tick = ++ticks_;
    while (TimerEntry* entry = nextUnvisited(tick)) {
        entry->visitedInTick = tick;
        ++entry->useCount;
        TimerEntry* hold = entry;
        int32_t d = difference(entry->due, current);
        if (d <= 0) {
            int32_t n = 0;
            // Catches up without calling back for each lost period: with interval 100, due 1000
            // and the clock at 1250, due moves to 1300 and n is 3, so missed is 2 and the callback
            // runs once. The loop ends because addTimer refuses intervals below 1.
            do {
                ++n;
                entry->due += entry->interval;
                d = difference(entry->due, current);
            } while (d <= 0);
            entry->missed = n - 1;
            entry->total += n;
            try {
                entry->callback.function(entry->callback.data, entry);
            } catch (...) {
                // Entries not yet visited keep their due times and are caught up at the next tick.
                removeTimer(hold);
                throw;
            }
        }
        minWait = std::min(minWait, d);
        removeTimer(hold);
    }
    // Only shortens. Timers of 100 and 250 started at 0: at 200 the waits are 100 and 50, so the
    // interval drops from 100 to 50.
    if (tickSource_->interval() > static_cast<uint32_t>(minWait))
        tickSource_->setInterval(static_cast<uint32_t>(minWait));
}

void TimerScheduler::teardown() {
    // Goes first, because its callback carries this object and walks timers_.
    tickSource_.reset();
    RefCountedObject::free(timers_);
    timers_ = nullptr;
    RefCountedObject::teardown();
}

// Its fields are read and written under the worker object's shared lock.
struct ThreadTickSource::Worker : WorkerObject {
    Ref<Event> wake = makeRef<Event>();
    void (*tick)(ThreadTickSource* source) = nullptr;
    ThreadTickSource* source = nullptr;
    bool running = false;
    uint32_t interval = 0;
    bool stop = false;

    void loop() {
        bool previousRunning = false;
        uint32_t previousInterval = infinite;
        for (;;) {
            wake->wait(previousInterval);
            std::lock_guard guard(*this);
            // Settings change and the event is set under this same lock, so a signal cleared here
            // has its new values read below, and a later one ends the next wait.
            wake->reset();
            if (stop) return;
            // A wake-up for changed settings never ticks: the first tick comes one full
            // interval after the source starts or its interval changes.
            if (previousRunning && running && interval == previousInterval && tick) tick(source);
            previousRunning = running;
            previousInterval = running ? interval : infinite;
        }
    }
};

ThreadTickSource::ThreadTickSource(CallQueue* queue, int32_t stopId, int32_t tickId)
    : TickSource(defaultInterval)
    , queue_(queue)
    , stopId_(stopId) {
    ZT_ASSERT(queue != nullptr, "tick source without a queue");
    tickId_ = tickId == -1 ? static_cast<int32_t>(queue->newId()) : tickId;
    queue->addHandler(static_cast<uint32_t>(tickId_), {onTickMessage, this});
    if (stopId_ != -1) queue->addHandler(static_cast<uint32_t>(stopId_), {onTickMessage, this});
}

void ThreadTickSource::apply() {
    if (!queue_) return;
    bool want = running() && interval() > 0;
    // No thread is created for a source that has nothing to do.
    if (!want && !worker_) return;
    Worker* created = nullptr;
    if (!worker_) {
        created = new Worker;
        created->tick = tickFromThread;
        created->source = this;
    }
    Worker* w = worker_ ? worker_ : created;
    {
        std::lock_guard guard(*w);
        // Wakes the worker for a real change only: with unchanged settings, loop() would take the
        // wake-up for an interval that ran out and tick early.
        if (want != w->running || (want && interval() != w->interval)) w->wake->set();
        w->running = want;
        w->interval = interval();
    }
    if (created) {
        // Set before the thread starts, since tickFromThread reads it there.
        worker_ = created;
        created->start([created] { created->loop(); }, false);
    }
}

void ThreadTickSource::tickFromThread(ThreadTickSource* source) {
    // At most one tick is queued at a time. Those lost while the owner thread is busy show up in
    // the entries' missed counts.
    if (source->tickPending_ || !source->queue_) return;
    // The message carries the worker, not the source: the source's last reference may be going
    // on the main thread at this moment, and taking one here would revive an object whose
    // teardown has begun. The worker stays alive until stop() has waited for this thread.
    source->worker_->addRef();
    source->tickPending_ = true;
    source->queue_->post(static_cast<uint32_t>(source->tickId_), source->worker_);
}

bool ThreadTickSource::tickPending() {
    // Without a worker no other thread touches the flag, so no lock is needed.
    if (!worker_) return tickPending_;
    std::lock_guard guard(*worker_);
    return tickPending_;
}

void ThreadTickSource::onTickMessage(void* data, RefCountedObject* sender, uint32_t id, RefCountedObject* payload) {
    auto* source = static_cast<ThreadTickSource*>(data);
    if (!source->queue_ || sender != source->queue_) return;
    if (id == static_cast<uint32_t>(source->tickId_) && payload && payload == source->worker_) {
        // The next tick may come even when this one's callback fails.
        struct ClearPending {
            ThreadTickSource* source;
            ~ClearPending() {
                // The callback may have stopped the source, and then the worker is gone.
                if (!source->worker_) return;
                std::lock_guard guard(*source->worker_);
                source->tickPending_ = false;
            }
        } clear{source};
        const TickCallback& callback = source->tickCallback();
        // The source may have been switched off after this message was posted. The pending flag is
        // cleared only after the callback, so the worker queues no further tick while it runs.
        if (source->running() && callback.function) callback.function(callback.data, source);
    } else if (source->stopId_ != -1 && id == static_cast<uint32_t>(source->stopId_)) {
        source->stop();
    }
}

// Can be called again without effect, since both pointers are cleared. It must not run on the
// worker's thread, for which it waits.
void ThreadTickSource::stop() {
    if (Worker* w = worker_) {
        {
            std::lock_guard guard(*w);
            w->stop = true;
            w->tick = nullptr;
            w->running = false;
            w->wake->set();
        }
        // Waited for outside the lock, which loop() needs in order to see stop. After this no
        // thread reads queue_ or worker_ behind the owner's back.
        w->waitUntilFinished();
        w->free();
        worker_ = nullptr;
    }
    if (CallQueue* queue = queue_) {
        if (stopId_ != -1) queue->removeHandler(static_cast<uint32_t>(stopId_), {onTickMessage, this});
        queue->removeHandler(static_cast<uint32_t>(tickId_), {onTickMessage, this});
        // Comes after the handler's removal, as the id may be handed out again at once.
        queue->releaseId(static_cast<uint32_t>(tickId_));
        queue_ = nullptr;
    }
}

void ThreadTickSource::teardown() {
    // Clears queue_ first, so the apply() that the base teardown can cause returns at once instead
    // of creating a worker.
    stop();
    TickSource::teardown();
}

// The loop's end stops this source, and its tick id is drawn from the application, which must
// exist by now.
TickSource* createApplicationTickSource() {
    return new ThreadTickSource(application, static_cast<int32_t>(ApplicationCore::endOfLoopId), -1);
}

void finishTimers() {
    if (!timerScheduler) return;
    bool enabled = timerScheduler->timers()->count() > 0;
    timerScheduler->free();
    timerScheduler = nullptr;
    // Checked last, so that the scheduler is gone even when the assertion fails.
    ZT_ASSERT(!enabled, "timers still enabled at the end");
}

} // namespace zt
