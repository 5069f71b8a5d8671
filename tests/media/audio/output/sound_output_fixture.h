#pragma once
// The sound output over the recording device and the test clock: the timer and clock threads
// wait on the clock, so a test moves the device and the clock and then waits until the thread
// has blocked again, which means its tick has run.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/core/ref.h"
#include "host/dsound/backends/audio_device.h"
#include "host/dsound/backends/recording_backend.h"
#include "host/dsound/faults.h"
#include "host/kernel/fake_clock.h"
#include "media/audio/output/sound_device.h"

namespace zt::test {

class SoundOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::dsound::useAudioBackend(&backend);
        device = createSoundDevice();
        ASSERT_TRUE(device->isReady());
    }
    void TearDown() override {
        device.reset();
        host::dsound::useAudioBackend(nullptr);
        host::dsound::clearFaults();
    }

    // Plays ms on the device, then moves the clock by ms and waits until the thread that waits on
    // the clock has blocked once more.
    void step(uint32_t ms) {
        backend.advance(ms);
        advanceClock(ms);
    }
    void advanceClock(uint32_t ms) {
        const uint64_t blocks = clock.blockCount();
        clock.advance(ms);
        ASSERT_TRUE(clock.waitForBlocks(blocks + 1));
    }

    host::FakeClock clock;
    host::dsound::RecordingAudioBackend backend;
    Ref<DirectSoundDevice> device;
};

} // namespace zt::test
