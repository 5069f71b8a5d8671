#include "media/audio/output/sound_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/core/errors.h"
#include "host/dsound/faults.h"
#include "media/audio/format/wave_format.h"
#include "tests/media/audio/output/sound_output_fixture.h"

namespace zt {
namespace {

using test::SoundOutputTest;

const WaveFormat cd = pcmWaveFormat(44100, 2, 16);
// The recording device holds one 10 ms period queued, and a buffer that starts playing is mixed
// from the period after it: its play cursor trails the device's played time by that much.
constexpr uint32_t queuedMs = 10;
const WaveFormat deviceRate = pcmWaveFormat(48000, 2, 16);

// What one callback was handed: the bytes queued before its region, and its length.
struct Fill {
    uint32_t queued;
    uint32_t bytes;
    bool operator==(const Fill&) const = default;
};

class StreamTest : public SoundOutputTest {
protected:
    // A stream whose callbacks record what they are given and write `level` into every sample
    // (the rewrite writes a ramp down from it).
    Ref<DirectSoundStream> makeStream(const WaveFormat& format) {
        Ref<DirectSoundStream> stream = device->createStream(format);
        auto record = [this](std::vector<Fill>& into) {
            return [this, &into](DirectSoundStream& s, uint8_t* data, uint32_t bytes) {
                std::lock_guard guard(lock);
                into.push_back({s.queuedBytes(), bytes});
                auto* samples = reinterpret_cast<int16_t*>(data);
                for (uint32_t i = 0; i < bytes / 2; ++i) samples[i] = level;
            };
        };
        stream->setCallbacks(
            record(starts),
            [this](DirectSoundStream&, uint8_t* data, uint32_t bytes) {
                std::lock_guard guard(lock);
                rewrites.push_back({0, bytes});
                auto* samples = reinterpret_cast<int16_t*>(data);
                const uint32_t count = bytes / 2;
                for (uint32_t i = 0; i < count; ++i)
                    samples[i] = static_cast<int16_t>(level - static_cast<int64_t>(level) * i / count);
            },
            record(fills));
        return stream;
    }
    std::vector<Fill> takeFills() {
        std::lock_guard guard(lock);
        return std::exchange(fills, {});
    }

    std::mutex lock;
    int16_t level = 10000;
    std::vector<Fill> starts;
    std::vector<Fill> fills;
    std::vector<Fill> rewrites;
};

TEST_F(StreamTest, SizesFollowTheFormat) {
    Ref<DirectSoundStream> stream = device->createStream(cd);
    EXPECT_TRUE(stream->hasBuffer());
    EXPECT_EQ(stream->device(), device.get());
    EXPECT_EQ(stream->bufferBytes(), 352800);
    EXPECT_EQ(stream->refillCap(), 88200u);
    EXPECT_EQ(stream->initialFillBytes(), 264600u);
    EXPECT_EQ(stream->rewriteLeadBytes(), 1102u * 4);
    EXPECT_FLOAT_EQ(stream->volume(), 1.0f);
    // An odd byte count still keeps every span on a whole sample.
    Ref<DirectSoundStream> odd = DirectSoundStream::create(device.get(), 1002, cd);
    EXPECT_EQ(odd->initialFillBytes(), 750u);
}

TEST_F(StreamTest, ADeviceOfAnotherKindIsRefused) {
    Ref<DirectSoundStream> stream = device->createStream(cd);
    EXPECT_THROW(DirectSoundStream::create(stream.get(), 1000, cd), Exception);
}

TEST_F(StreamTest, RefillFillsUpToThePlayCursorAtMostTheCapPerTick) {
    Ref<DirectSoundStream> stream = makeStream(cd);
    stream->start();
    ASSERT_TRUE(clock.waitForBlocks(1));
    ASSERT_EQ(starts, (std::vector<Fill>{{0, 264600}}));
    // The device runs 130 ms per tick.
    constexpr uint32_t bytes = 352800;
    uint32_t write = 264600;
    bool sawTwoParts = false;
    for (uint32_t tick = 1; tick <= 20; ++tick) {
        backend.advance(130);
        advanceClock(100);
        const uint64_t playedFrames = uint64_t(tick * 130 - queuedMs) * 48 * 44100 / 48000;
        const uint32_t play = static_cast<uint32_t>(playedFrames * 4 % bytes);
        uint32_t room = write > play ? bytes - (write - play) : play - write;
        room = std::min(room, 88200u);
        const uint32_t first = std::min(room, bytes - write);
        const uint32_t second = room - first;
        std::vector<Fill> expected{{(write + bytes - play) % bytes, first}};
        if (second) expected.push_back({bytes - play, second});
        sawTwoParts |= second > 0;
        EXPECT_EQ(takeFills(), expected) << "tick " << tick;
        write = second ? second : (write + first) % bytes;
    }
    EXPECT_TRUE(sawTwoParts);
    // The device has not moved: the buffer is full, so nothing is written.
    advanceClock(100);
    EXPECT_TRUE(takeFills().empty());
}

TEST_F(StreamTest, FadeOutRewriteIsHeardFrom25MsAfterTheWriteCursor) {
    Ref<DirectSoundStream> stream = makeStream(deviceRate);
    stream->start();
    ASSERT_TRUE(clock.waitForBlocks(1));
    for (int i = 0; i < 3; ++i) step(100);
    const uint64_t blocks = clock.blockCount();
    stream->beginFadeOut();
    ASSERT_TRUE(clock.waitForBlocks(blocks + 1));
    ASSERT_FALSE(rewrites.empty());

    const std::vector<int16_t> heard = [&] {
        backend.clearOutput();
        backend.advance(100);
        return backend.output();
    }();
    // From the write cursor: 25 ms (1200 frames) of what was queued, then the ramp.
    constexpr std::size_t lead = 1200 * 2;
    ASSERT_GT(heard.size(), lead + 200);
    for (std::size_t i = 0; i < lead; ++i) ASSERT_NEAR(heard[i], level, 1) << "sample " << i;
    EXPECT_LT(heard[lead + 100], level - 1);
    EXPECT_GT(heard[lead + 100], heard.back());
}

TEST_F(StreamTest, PositionIsContinuousAcrossWrapsAndAdds2000MsEach) {
    Ref<DirectSoundStream> stream = makeStream(deviceRate);
    stream->start();
    ASSERT_TRUE(clock.waitForBlocks(1));
    EXPECT_EQ(stream->position(), 0);
    uint32_t elapsed = 0;
    backend.advance(queuedMs);
    for (int tick = 0; tick < 45; ++tick) {
        step(100);
        elapsed += 100;
        ASSERT_EQ(stream->position(), static_cast<int32_t>(elapsed)) << "tick " << tick;
    }
    // Between samples the position runs on with the tick count.
    clock.advance(40);
    EXPECT_EQ(stream->position(), static_cast<int32_t>(elapsed + 40));
    // A tick with the device standing writes nothing and takes no sample.
    advanceClock(60);
    EXPECT_EQ(stream->position(), static_cast<int32_t>(elapsed + 100));
    // Ticks nearly a buffer length apart still see every wrap.
    for (int tick = 0; tick < 4; ++tick) {
        backend.advance(1900);
        advanceClock(100);
        elapsed += 1900;
        EXPECT_EQ(stream->position(), static_cast<int32_t>(elapsed)) << "long tick " << tick;
    }
}

TEST_F(StreamTest, QueuedBytesFromInsideAFillCountToTheRegionStart) {
    Ref<DirectSoundStream> stream = makeStream(deviceRate);
    stream->start();
    ASSERT_TRUE(clock.waitForBlocks(1));
    backend.advance(100 + queuedMs);
    advanceClock(100);
    // 100 ms = 19 200 bytes played of the 288 000 written first.
    ASSERT_EQ(takeFills(), (std::vector<Fill>{{288000 - 19200, 96000}}));
}

TEST_F(StreamTest, VolumeIsKeptAndSilenceIsReadBack) {
    struct Case {
        float volume;
        int32_t hundredths;
    };
    for (const Case& c : {Case{1.0f, 0}, Case{0.5f, -602}, Case{0.1f, -2000}, Case{0.001f, -6000},
                          Case{0.0001f, -10000}, Case{0.0f, -10000}, Case{-1.0f, -10000}, Case{2.0f, 0},
                          Case{100.0f, 0}, Case{std::numeric_limits<float>::quiet_NaN(), -10000}})
        EXPECT_EQ(volumeToHundredths(c.volume), c.hundredths) << c.volume;
    EXPECT_FLOAT_EQ(hundredthsToVolume(0), 1.0f);
    EXPECT_FLOAT_EQ(hundredthsToVolume(-10000), 0.0f);
    EXPECT_NEAR(hundredthsToVolume(-602), 0.5f, 0.001f);
    EXPECT_NEAR(hundredthsToVolume(-2000), 0.1f, 1e-6f);

    Ref<DirectSoundStream> stream = device->createStream(cd);
    stream->setVolume(0.5f);
    EXPECT_FLOAT_EQ(stream->volume(), 0.5f);
    // At or below the silent value the buffer's own volume answers.
    stream->setVolume(0.00005f);
    EXPECT_FLOAT_EQ(stream->volume(), 0.0f);
}

TEST_F(StreamTest, LostBufferAtStartIsRestoredAndRetried) {
    host::dsound::loseNextPlays(1);
    Ref<DirectSoundStream> stream = makeStream(deviceRate);
    stream->start();
    // The retry sleeps 10 ms on the clock, then plays and waits for its first tick.
    ASSERT_TRUE(clock.waitForBlocks(1));
    advanceClock(10);
    backend.advance(100 + queuedMs);
    advanceClock(100);
    EXPECT_EQ(takeFills().size(), 1u);
    EXPECT_EQ(stream->position(), 100);
}

TEST_F(StreamTest, WithoutABufferTheStreamSaysSoAndNeverCallsBack) {
    host::dsound::failNextBufferCreations(1);
    Ref<DirectSoundStream> stream = makeStream(deviceRate);
    EXPECT_FALSE(stream->hasBuffer());
    stream->start();
    stream->beginFadeOut();
    stream->setVolume(0.0f);
    EXPECT_FLOAT_EQ(stream->volume(), 0.0f);
    clock.advance(1000);
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(takeFills().empty());
    EXPECT_TRUE(rewrites.empty());
    EXPECT_EQ(stream->queuedBytes(), 0u);
    EXPECT_EQ(stream->position(), 0);
}

TEST_F(StreamTest, TeardownWhileATickIsDueNeverRefillsAReleasedBuffer) {
    for (int round = 0; round < 20; ++round) {
        Ref<DirectSoundStream> stream = makeStream(deviceRate);
        const uint64_t blocks = clock.blockCount();
        stream->start();
        ASSERT_TRUE(clock.waitForBlocks(blocks + 1));
        step(100);
        // The tick comes while the stream goes.
        backend.advance(100);
        clock.advance(100);
        stream->beginFadeOut();
        stream.reset();
        takeFills();
    }
}

} // namespace
} // namespace zt
