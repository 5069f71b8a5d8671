#include "platform/loop/timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/threads/clock.h"
#include "host/kernel/time.h"
#include "tests/platform/loop/fake_ticks.h"
#include "tests/platform/loop/test_queue.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::FakeTicks;

// A timer with a name that logs its calls and may act in them.
struct Probe {
    const char* name;
    std::vector<std::string>* log;
    Timer timer;
    std::function<void(TimerEntry*)> action;
    int32_t missed = -1;

    Probe(const char* label, std::vector<std::string>* record, int32_t interval)
        : name(label)
        , log(record) {
        timer.callback = {called, this};
        timer.interval = interval;
    }
    ~Probe() { timer.setEnabled(false); }
    static void called(void* data, TimerEntry* entry) {
        auto* p = static_cast<Probe*>(data);
        p->log->push_back(p->name);
        p->missed = entry->missed;
        if (p->action) p->action(entry);
    }
};

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock counts from its own start; times below are given on the counter's scale.
        origin = static_cast<int32_t>(static_cast<uint32_t>(tickCountMs()));
    }
    static void tickAt(uint32_t time) { FakeTicks::tickAt(time); }
    int32_t at(int32_t time) const { return origin + time; }
    FakeTicks ticks;
    std::vector<std::string> log;
    int32_t origin = 0;
};

TEST_F(Timers, DueTimersFireInOrderAndRepeat) {
    Probe a("a", &log, 100), b("b", &log, 100), slow("slow", &log, 300);
    a.timer.setEnabled(true);
    b.timer.setEnabled(true);
    slow.timer.setEnabled(true);
    EXPECT_TRUE(FakeTicks::source->running());
    tickAt(99);
    EXPECT_TRUE(log.empty());
    tickAt(100);
    tickAt(200);
    tickAt(300);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a", "b", "a", "b", "slow"}));
}

TEST_F(Timers, ALateTickCallsOnceAndStaysOnTheGrid) {
    Probe p("p", &log, 100);
    p.timer.setEnabled(true);
    tickAt(350);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(p.missed, 2);
    EXPECT_EQ(p.timer.entry->total, 3);
    EXPECT_EQ(p.timer.entry->due, at(400));
    tickAt(399);
    EXPECT_EQ(log.size(), 1u);
    tickAt(400);
    EXPECT_EQ(p.missed, 0);
}

TEST_F(Timers, StoppedAndRestartedInsideCallbacks) {
    Probe once("once", &log, 100), earlier("earlier", &log, 100), stopper("stopper", &log, 100),
        after("after", &log, 100);
    once.action = [&](TimerEntry*) { once.timer.setEnabled(false); };
    // Stopping an entry that stands earlier in the list must not make the walk skip "after".
    stopper.action = [&](TimerEntry*) { earlier.timer.setEnabled(false); };
    for (Probe* p : {&once, &earlier, &stopper, &after}) p->timer.setEnabled(true);
    tickAt(100);
    EXPECT_EQ(log, (std::vector<std::string>{"once", "earlier", "stopper", "after"}));
    EXPECT_FALSE(once.timer.isEnabled());
    EXPECT_FALSE(earlier.timer.isEnabled());
    log.clear();
    stopper.action = [&](TimerEntry*) { stopper.timer.setInterval(50); };
    tickAt(200);
    EXPECT_EQ(log, (std::vector<std::string>{"stopper", "after"}));
    ASSERT_TRUE(stopper.timer.isEnabled());
    EXPECT_EQ(stopper.timer.entry->due, at(250)); // the new period starts at the restart
    log.clear();
    tickAt(250);
    EXPECT_EQ(log, std::vector<std::string>{"stopper"});
}

TEST_F(Timers, TheTickIntervalFollowsTheShortestTimer) {
    Probe slow("slow", &log, 1000), fast("fast", &log, 16);
    slow.timer.setEnabled(true);
    EXPECT_EQ(FakeTicks::source->interval(), 1000u);
    FakeTicks::now = 10;
    fast.timer.setEnabled(true);
    EXPECT_EQ(FakeTicks::source->interval(), 16u);
    fast.timer.setEnabled(false);
    tickAt(500);
    EXPECT_EQ(FakeTicks::source->interval(), 16u); // lowered at once, never raised by a tick
    slow.timer.setEnabled(false);
    EXPECT_FALSE(FakeTicks::source->running());
}

TEST_F(Timers, SettingChangesAndRefusedTimers) {
    Probe p("p", &log, 100);
    p.timer.setEnabled(true);
    TimerEntry* first = p.timer.entry;
    p.timer.setInterval(100);
    EXPECT_EQ(p.timer.entry, first);
    FakeTicks::now = 40;
    p.timer.setInterval(60);
    EXPECT_EQ(p.timer.entry->start, at(40));
    EXPECT_EQ(p.timer.entry->due, at(100));
    p.timer.setEnabled(false);

    Probe zero("zero", &log, 0), negative("negative", &log, -5);
    zero.timer.setEnabled(true);
    negative.timer.setEnabled(true);
    Timer silent;
    silent.interval = 10;
    silent.setEnabled(true);
    EXPECT_FALSE(zero.timer.isEnabled());
    EXPECT_FALSE(negative.timer.isEnabled());
    EXPECT_FALSE(silent.isEnabled());
}

TEST_F(Timers, TimersLeftEnabledAtTheEndAreABrokenContract) {
    Timer t;
    t.callback = {[](void*, TimerEntry*) {}, nullptr};
    t.interval = 10;
    t.setEnabled(true);
    TimerEntry* stranded = std::exchange(t.entry, nullptr); // the owner forgot to disable it
    EXPECT_ASSERTION(finishTimers(), "still enabled");
    // The scheduler does not own its entries: the test gives back the one it stranded.
    stranded->free();
}

class ThreadTicks : public ::testing::Test {
protected:
    Ref<test::TestQueue> queue = makeRef<test::TestQueue>();
};

TEST_F(ThreadTicks, AtMostOneTickWaits) {
    auto* source = new ThreadTickSource(queue.get(), 0, -1);
    int ticks = 0;
    source->setTickCallback({[](void* data, TickSource*) { ++*static_cast<int*>(data); }, &ticks});
    source->setInterval(1);
    source->setRunning(true);
    ASSERT_TRUE(queue->waitForWakeUps(1, std::chrono::seconds(10)));
    EXPECT_TRUE(source->tickPending());
    // Many intervals go by while the main thread is busy; still one tick waits.
    EXPECT_FALSE(queue->waitForWakeUps(2, std::chrono::milliseconds(50)));
    queue->runWakeUps(1);
    EXPECT_EQ(ticks, 1);
    // With a 1 ms interval the next tick may already be posted here, so the pending flag is not
    // checked between ticks: the next one simply comes once the first ran.
    queue->runWakeUps(1);
    EXPECT_EQ(ticks, 2);
    source->free();
}

TEST_F(ThreadTicks, TheStopBroadcastEndsTheSource) {
    auto* source = new ThreadTickSource(queue.get(), 0, -1);
    int32_t tickId = source->tickId();
    source->setTickCallback({[](void*, TickSource*) {}, nullptr});
    source->setRunning(true);
    queue->dispatch(queue.get(), 0, nullptr);
    EXPECT_EQ(queue->newId(), static_cast<uint32_t>(tickId)); // handed back to the queue
    source->setInterval(5);                                   // does nothing after the stop
    EXPECT_FALSE(queue->waitForWakeUps(1, std::chrono::milliseconds(20)));
    source->free();
}

} // namespace
} // namespace zt
