#include "media/audio/output/clocked_sound_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "foundation/core/errors.h"
#include "host/dsound/faults.h"
#include "tests/media/audio/output/sound_output_fixture.h"

namespace zt {
namespace {

using test::SoundOutputTest;

class ClockTest : public SoundOutputTest {
protected:
    void SetUp() override {
        SoundOutputTest::SetUp();
        output = device->createClock();
    }
    void TearDown() override {
        output.reset();
        SoundOutputTest::TearDown();
    }
    // Starts the clock and waits for its thread's first wait.
    void start() {
        const uint64_t blocks = clock.blockCount();
        output->start();
        ASSERT_TRUE(clock.waitForBlocks(blocks + 1));
    }

    // Plays 10 ms steps until the clock has seen its cursor move (the device may mix a buffer
    // that starts playing from the period after the one it holds queued); the device
    // milliseconds played.
    int32_t playUntilSynchronised() {
        int32_t played = 0;
        while (output->smoothClock() == 0 && played < 50) {
            step(10);
            played += 10;
        }
        EXPECT_LT(played, 50);
        return played;
    }

    Ref<ClockedSoundOutput> output;
};

TEST_F(ClockTest, FormatBytesPerSecondAreAMultipleOf100) {
    EXPECT_EQ(clockFormat().avgBytesPerSec, 192000u);
    EXPECT_EQ(clockFormat().avgBytesPerSec % 100, 0u);
}

TEST_F(ClockTest, ReadsZeroUntilTheCursorMovesThenStartPositionPlusElapsed) {
    output->setPosition(5000);
    start();
    EXPECT_TRUE(output->isPlaying());
    for (int i = 0; i < 5; ++i) {
        advanceClock(10);
        EXPECT_EQ(output->smoothClock(), 0);
    }
    // The first update that sees the cursor moving synchronises the clock.
    playUntilSynchronised();
    EXPECT_EQ(output->smoothClock(), 5000);
    const int32_t audioAhead = output->position() - output->smoothClock();
    for (int i = 1; i <= 100; ++i) {
        step(10);
        ASSERT_EQ(output->smoothClock(), 5000 + 10 * i) << i;
    }
    EXPECT_EQ(output->position() - output->smoothClock(), audioAhead);
}

TEST_F(ClockTest, FollowsADeviceRunningOnePercentFast) {
    start();
    playUntilSynchronised();
    // From here the device plays 11 ms in every tenth 10 ms step: 1 % fast.
    int32_t deviceMs = output->smoothClock();
    for (int i = 1; i <= 600; ++i) {
        const uint32_t played = i % 10 == 0 ? 11 : 10;
        backend.advance(played);
        deviceMs += static_cast<int32_t>(played);
        advanceClock(10);
        if (i > 100) {
            ASSERT_LE(std::abs(output->smoothClock() - deviceMs), 3) << i;
        }
    }
}

TEST_F(ClockTest, StopThenStartContinuesFromTheStoppedPosition) {
    start();
    for (int i = 0; i < 50; ++i) step(10);
    const int32_t reached = output->position();
    EXPECT_GE(reached, 480);
    output->stop();
    EXPECT_FALSE(output->isPlaying());
    clock.advance(1000);
    backend.advance(1000);
    EXPECT_EQ(output->position(), reached);

    start();
    EXPECT_EQ(output->smoothClock(), 0);
    playUntilSynchronised();
    EXPECT_EQ(output->smoothClock(), reached);
    for (int i = 1; i <= 20; ++i) step(10);
    EXPECT_EQ(output->smoothClock(), reached + 200);
}

TEST_F(ClockTest, ACursorWrapBetweenTwoSamplesAddsExactly2000Ms) {
    start();
    int32_t played = playUntilSynchronised();
    // The cursor trails what the device has played by what it held queued.
    const int32_t behind = played - output->position();
    EXPECT_GE(behind, 0);
    EXPECT_LE(behind, 10);
    for (; played <= 3000; played += 10) {
        step(10);
        ASSERT_EQ(output->position(), played + 10 - behind) << played;
    }
}

TEST_F(ClockTest, LostBufferAtStartIsRestoredAndRetried) {
    host::dsound::loseNextPlays(1);
    const uint64_t blocks = clock.blockCount();
    std::thread starter([&] { output->start(); });
    // The retry sleeps 10 ms on the clock.
    ASSERT_TRUE(clock.waitForBlocks(blocks + 1));
    advanceClock(10);
    starter.join();
    EXPECT_TRUE(output->isPlaying());
    playUntilSynchronised();
    const int32_t synchronised = output->smoothClock();
    step(10);
    EXPECT_EQ(output->smoothClock(), synchronised + 10);
}

TEST_F(ClockTest, NoBufferRaises) {
    host::dsound::failNextBufferCreations(1);
    EXPECT_THROW(device->createClock(), Exception);
    EXPECT_THROW(ClockedSoundOutput::create(output.get()), Exception);
}

} // namespace
} // namespace zt
