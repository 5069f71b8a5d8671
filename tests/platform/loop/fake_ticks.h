#pragma once
// Timers on a clock the test moves: while a FakeTicks lives, the timers' scheduler is made with
// a tick source that ticks when the test says so, and the millisecond clock reads the time the
// test set.
#include <cstdint>

#include "host/kernel/time.h"
#include "platform/loop/timers.h"

namespace zt::test {

class FakeTickSource : public TickSource {
public:
    FakeTickSource()
        : TickSource(1000) {}
    void tick() { tickCallback().function(tickCallback().data, this); }
};

class FakeTicks {
public:
    FakeTicks()
        : savedFactory_(tickSourceFactory) {
        tickSourceFactory = []() -> TickSource* { return source = new FakeTickSource; };
        now = 0;
        host::setMillisecondSource([] { return now; });
    }
    // Timers still enabled are an assertion of finishTimers.
    ~FakeTicks() {
        finishTimers();
        source = nullptr;
        tickSourceFactory = savedFactory_;
        host::setMillisecondSource(nullptr);
    }
    FakeTicks(const FakeTicks&) = delete;
    FakeTicks& operator=(const FakeTicks&) = delete;

    // Sets the clock and ticks, once the scheduler has made its source.
    static void tickAt(uint32_t time) {
        now = time;
        if (source) source->tick();
    }

    inline static uint32_t now = 0;
    inline static FakeTickSource* source = nullptr;

private:
    TickSource* (*savedFactory_)();
};

} // namespace zt::test
