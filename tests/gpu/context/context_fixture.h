#pragma once
// A render context over the recording null device, with a fake frame clock whose sleeps advance
// it, so that no test waits.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/core/ref.h"
#include "gpu/context/frame_limiter.h"
#include "gpu/context/render_context.h"
#include "gpu/device/graphics_device.h"
#include "tests/gpu/target/target_fixture.h"

namespace zt::test {

// A fake clock: sleeps advance it.
inline uint32_t fakeNow = 0;
inline std::vector<uint32_t> sleeps;
inline uint32_t fakeClockNow() {
    return fakeNow;
}
inline void fakeSleep(uint32_t ms) {
    sleeps.push_back(ms);
    fakeNow += ms;
}

class Context : public TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        // The process's device over this test's backend.
        stopGraphicsDeviceInstanceModule();
        startGraphicsDeviceInstanceModule();
        savedClock = frameClock();
        frameClock() = {fakeClockNow, fakeSleep};
        fakeNow = 1000;
        sleeps.clear();
        context = RenderContext::create();
    }
    void TearDown() override {
        context.reset();
        frameClock() = savedClock;
        windows.clear();
        stopGraphicsDeviceInstanceModule();
        startGraphicsDeviceInstanceModule();
        TargetTest::TearDown();
    }
    size_t presents() { return backend->lastDevice() ? backend->lastDevice()->presents.size() : 0; }

    FrameClock savedClock;
    Ref<RenderContext> context;
};

} // namespace zt::test
