#include "host/dsound/mixing/mixer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/host/dsound/recorded_sound.h"

namespace host::dsound::test {
namespace {

using Mixing = RecordedSound;

// A buffer that holds `value` in every sample of channel `channel` and silence elsewhere.
SampleSource only(uint32_t channel, int32_t value, int32_t silence = 0) {
    return [=](uint32_t, uint32_t c) { return c == channel ? value : silence; };
}

TEST_F(Mixing, BuffersAreSummedAndClamped) {
    struct Case {
        int32_t aLeft, aRight, bLeft, bRight;
        int16_t left, right;
    };
    const Case cases[] = {
        {1000, -3000, 2000, 500, 3000, -2500},
        {20000, -20000, 20000, -20000, 32767, -32768},
        {32767, 32767, -32768, 0, -1, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aLeft << " + " << c.bLeft);
        const WAVEFORMATEX format = pcmFormat(48000, 2, 16);
        IDirectSoundBuffer* a =
            makeBuffer(format, 4800, [&](uint32_t, uint32_t ch) { return ch == 0 ? c.aLeft : c.aRight; });
        IDirectSoundBuffer* b =
            makeBuffer(format, 4800, [&](uint32_t, uint32_t ch) { return ch == 0 ? c.bLeft : c.bRight; });
        ASSERT_EQ(a->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        const std::vector<int16_t> out = play(10);
        ASSERT_EQ(out.size(), 960u);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
        EXPECT_EQ(out[958], c.left);
        EXPECT_EQ(out[959], c.right);
        a->Stop();
        b->Stop();
    }
}

TEST_F(Mixing, SampleFormatsAndChannelCountsReachBothSides) {
    constexpr double k = 0.70710678118654752; // 3 dB down
    struct Case {
        uint16_t channels, bits;
        uint32_t channel;
        int32_t value;
        double left, right; // expected, in 16-bit units
    };
    const Case cases[] = {
        // Mono plays on both sides at full level; stereo as it is.
        {1, 16, 0, 12345, 12345, 12345},
        {2, 16, 1, -7, 0, -7},
        // 8-bit samples are unsigned around 128.
        {1, 8, 0, 0, -32768, -32768},
        {1, 8, 0, 128, 0, 0},
        {1, 8, 0, 255, 32512, 32512},
        {2, 8, 0, 64, -16384, 0},
        // Downmixes of 3 to 8 channels, each side scaled by 1 / the sum of its levels.
        {3, 16, 2, 16384, 16384 * k / (1 + k), 16384 * k / (1 + k)},
        {4, 16, 2, 16384, 16384 * k / (1 + k), 0},
        {5, 16, 4, 16384, 0, 16384 * k / (1 + 2 * k)},
        {7, 16, 4, 16384, 16384 * 0.5 / (1.5 + 2 * k), 16384 * 0.5 / (1.5 + 2 * k)},
        {7, 16, 5, 16384, 16384 * k / (1.5 + 2 * k), 0},
        {8, 16, 7, 16384, 0, 16384 * k / (1 + 3 * k)},
        {8, 16, 0, 16384, 16384 / (1 + 3 * k), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits, channel " << c.channel);
        IDirectSoundBuffer* buffer =
            makeBuffer(pcmFormat(48000, c.channels, c.bits), 4800, only(c.channel, c.value, c.bits == 8 ? 128 : 0));
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        const std::vector<int16_t> out = play(10);
        ASSERT_EQ(out.size(), 960u);
        EXPECT_NEAR(out[2], c.left, 1.0);
        EXPECT_NEAR(out[3], c.right, 1.0);
        buffer->Stop();
    }
}

TEST_F(Mixing, SixChannelsDownmixWithTheStandardLevels) {
    // FL FR FC LFE BL BR: each side sums its front, 3 dB of the centre and 3 dB of its back
    // channel, scaled by 1 / (1 + 2 x 0.7071); the low-frequency channel is left out.
    const double front = 16384 / (1 + std::sqrt(2.0));
    const double side = 16384 * std::sqrt(0.5) / (1 + std::sqrt(2.0));
    const double expected[6][2] = {{front, 0}, {0, front}, {side, side}, {0, 0}, {side, 0}, {0, side}};
    for (uint32_t channel = 0; channel < 6; ++channel) {
        SCOPED_TRACE(channel);
        IDirectSoundBuffer* buffer = makeBuffer(pcmFormat(48000, 6, 16), 4800, only(channel, 16384));
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        const std::vector<int16_t> out = play(10);
        ASSERT_EQ(out.size(), 960u);
        EXPECT_NEAR(out[100], expected[channel][0], 1.0);
        EXPECT_NEAR(out[101], expected[channel][1], 1.0);
        buffer->Stop();
    }
    // All six at full scale: the sides reach full scale and no further.
    IDirectSoundBuffer* full = makeBuffer(pcmFormat(48000, 6, 16), 4800, [](uint32_t, uint32_t) { return 32767; });
    ASSERT_EQ(full->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    const std::vector<int16_t> out = play(10);
    EXPECT_NEAR(out[0], 32767, 1.0);
    EXPECT_NEAR(out[1], 32767, 1.0);
}

TEST_F(Mixing, WhatIsRewrittenAheadOfTheWriteCursorIsHeard) {
    const WAVEFORMATEX format = pcmFormat(48000, 2, 16);
    IDirectSoundBuffer* buffer = makeBuffer(format, 9600, [](uint32_t, uint32_t) { return 1000; });
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    device.clearOutput();
    device.advance(20);
    const Cursors at = cursorsOf(buffer);
    ASSERT_EQ(at.write, 960u * 4);
    // Behind the write cursor (already mixed) and from it on.
    writeFrames(buffer, format, 9600 * 4, 480, 480, [](uint32_t, uint32_t) { return 3000; });
    writeFrames(buffer, format, 9600 * 4, 960, 480, [](uint32_t, uint32_t) { return 2000; });
    device.advance(10);
    const std::vector<int16_t> left = channelOf(device.output(), 0);
    // The device frames pulled: buffer frames 0..959, then 960..1439.
    ASSERT_EQ(left.size(), 1440u);
    for (std::size_t i = 0; i < 960; ++i) ASSERT_EQ(left[i], 1000) << i;
    for (std::size_t i = 960; i < 1440; ++i) ASSERT_EQ(left[i], 2000) << i;
}

TEST_F(Mixing, FramesAlreadyReadForInterpolationAreNotReadAgain) {
    // At 44.1 kHz the next outputs still interpolate over the frames just before the write cursor.
    const WAVEFORMATEX format = pcmFormat(44100, 2, 16);
    IDirectSoundBuffer* buffer = makeBuffer(format, 44100, [](uint32_t, uint32_t) { return 1000; });
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    device.advance(20);
    const uint32_t write = cursorsOf(buffer).write / 4;
    writeFrames(buffer, format, 44100 * 4, write - 3, 3, [](uint32_t, uint32_t) { return 30000; });
    for (int16_t s : play(10)) ASSERT_NEAR(s, 1000, 1);
}

} // namespace
} // namespace host::dsound::test
