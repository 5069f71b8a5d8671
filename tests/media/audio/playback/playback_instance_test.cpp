#include "media/audio/playback/playback_instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "foundation/core/assert.h"
#include "media/audio/playback/gain_ramp.h"
#include "tests/media/audio/playback/playback_fixture.h"

namespace zt {
namespace {

using test::clockWav;
using test::levelWav;
using test::PlaybackTest;
using test::wavOf;

class InstanceTest : public PlaybackTest {
protected:
    Ref<Voice>& voiceOf(const Bytes& wav) {
        sources[u"sound.wav"] = wav;
        return newVoice(u"sound.wav");
    }
    // Starts the voice and waits until its stream's thread has written the initial fill.
    void start(Voice& voice, int32_t fadeInMs) {
        ASSERT_TRUE(voice.play(fadeInMs));
        ASSERT_TRUE(clock->waitUntilIdle());
    }
};

TEST_F(InstanceTest, FadeLengthsAreFramesOfTheOutputRate) {
    sources[u"cd.wav"] = wavOf(1, 44100, 2, 16, 44100, [](uint32_t, uint16_t) { return 1000; });
    Ref<Voice>& voice = newVoice(u"cd.wav", -1);
    ASSERT_TRUE(voice);
    PlaybackInstance* instance = voice->newestInstance();
    ASSERT_NE(instance, nullptr);
    // 10 ms at 44.1 kHz: 441 frames, each one step of 1/441.
    start(*voice, 10);
    EXPECT_EQ(instance->fadeInFrames(), 441);
    EXPECT_FLOAT_EQ(instance->gainStep(), 1.0f / 441);
    ASSERT_TRUE(voice->stop(0));
    // 0 ms is a one-frame ramp.
    EXPECT_EQ(instance->fadeOutFrames(), 1);
    EXPECT_FLOAT_EQ(instance->gainStep(), 1.0f);
    EXPECT_TRUE(freeWhilePlaying(voice));
}

TEST_F(InstanceTest, FadeInRampsEachFrameOnceAndFadeInOfZeroIsOneFrame) {
    Ref<Voice>& voice = voiceOf(levelWav(3000, 10000));
    ASSERT_TRUE(voice);
    start(*voice, 10);
    play(100);
    const std::vector<int16_t> heard = heardLeft();
    // The first frame of the ramp is silent at gain 0; frame k is at k/480.
    ASSERT_GE(firstSound(heard), 1u);
    const std::size_t begin = firstSound(heard) - 1;
    ASSERT_LT(begin + 600, heard.size());
    for (int k = 1; k < 480; ++k) ASSERT_NEAR(heard[begin + k], 10000.0 * k / 480, 1.0) << "frame " << k;
    for (int k = 480; k < 600; ++k) ASSERT_EQ(heard[begin + k], 10000) << "frame " << k;
    EXPECT_TRUE(freeWhilePlaying(voice));
    // What the first voice played as it went.
    heardLeft();

    Ref<Voice>& sudden = voiceOf(levelWav(3000, 10000));
    ASSERT_TRUE(sudden);
    start(*sudden, 0);
    play(50);
    const std::vector<int16_t> again = heardLeft();
    const std::size_t first = firstSound(again);
    ASSERT_GE(first, 1u);
    ASSERT_LT(first + 10, again.size());
    // One frame at gain 0, then the level.
    EXPECT_EQ(again[first - 1], 0);
    EXPECT_EQ(again[first], 10000);
    EXPECT_TRUE(freeWhilePlaying(sudden));
}

TEST_F(InstanceTest, FadeOutDuringAFadeInGoesDownFromTheCurrentGain) {
    Ref<Voice>& voice = voiceOf(levelWav(4000, 10000));
    ASSERT_TRUE(voice);
    PlaybackInstance* instance = voice->newestInstance();
    // A 3 s fade-in: the initial fill of 1.5 s leaves the ramp half way up.
    start(*voice, 3000);
    EXPECT_NEAR(instance->gain(), 0.5f, 0.005f);
    play(100);
    // The refills went on up the ramp: the gain is where the last one left it.
    const float gain = instance->gain();
    EXPECT_GT(gain, 0.5f);
    EXPECT_LT(gain, 1.0f);
    ASSERT_TRUE(voice->stop(10));
    EXPECT_EQ(instance->state(), PlaybackInstance::stateStopping);
    EXPECT_EQ(instance->fadeOutFrames(), 480);
    EXPECT_FLOAT_EQ(instance->gainStep(), 1.0f / 480);
    play(200);
    const std::vector<int16_t> heard = heardLeft();
    // The rewrite scales what was queued from that gain down by 1/480 a frame: silent after
    // gain × 480 frames rather than 480. The loudest sample is the last one left as it was.
    std::size_t peak = 0;
    for (std::size_t i = 0; i < heard.size(); ++i)
        if (heard[i] > heard[peak]) peak = i;
    std::size_t silent = peak;
    while (silent < heard.size() && heard[silent] != 0) ++silent;
    // The queued ramp ran in float steps: its end may lie a few frames off the gain read here.
    EXPECT_NEAR(static_cast<double>(silent - peak), 1 + gain * 480, 8.0);
    EXPECT_LT(silent - peak, 400u);
    for (std::size_t i = silent; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
    EXPECT_TRUE(freeWhilePlaying(voice));
}

TEST_F(InstanceTest, SourcesOfOtherSampleFormatsPlayAs16BitAtTheirRateAndChannels) {
    struct Case {
        uint16_t tag;
        uint32_t rate;
        uint16_t channels;
        uint16_t bits;
        WaveFormat played;
    };
    for (const Case& c : {
             Case{1, 22050, 1, 24, pcmWaveFormat(22050, 1, 16)},
             Case{1, 32000, 2, 32, pcmWaveFormat(32000, 2, 16)},
             Case{3, 48000, 2, 32, pcmWaveFormat(48000, 2, 16)},
             Case{1, 11025, 1, 8, pcmWaveFormat(11025, 1, 8)},
             Case{1, 44100, 2, 16, pcmWaveFormat(44100, 2, 16)},
         }) {
        sources[u"any.wav"] =
            wavOf(c.tag, c.rate, c.channels, c.bits, c.rate / 10, [](uint32_t, uint16_t) { return 0; });
        Ref<Voice>& voice = newVoice(u"any.wav", -1);
        ASSERT_TRUE(voice) << c.bits;
        EXPECT_TRUE(sameWaveFormat(voice->newestInstance()->outputFormat(), c.played)) << c.tag << "/" << c.bits;
    }
}

TEST_F(InstanceTest, EightBitSamplesRampAroundTheirMiddle) {
    // 8-bit mono at the device rate: 255 and 0 on alternate frames.
    sources[u"u8.wav"] = wavOf(1, 48000, 1, 8, 48000 * 3, [](uint32_t frame, uint16_t) { return frame % 2 ? 0 : 255; });
    Ref<Voice>& voice = newVoice(u"u8.wav", -1);
    ASSERT_TRUE(voice);
    start(*voice, 10);
    play(100);
    const std::vector<int16_t> heard = heardLeft();
    // What frame k of the ramp is heard as: (s - 128) × 256.
    auto expected = [](int k) {
        const uint8_t sample = k % 2 ? 0 : 255;
        return (scaleSample8(sample, static_cast<float>(k) / 480) - 128) * 256;
    };
    int firstLoud = 0;
    while (expected(firstLoud) == 0) ++firstLoud;
    ASSERT_GE(firstSound(heard), static_cast<std::size_t>(firstLoud));
    const std::size_t begin = firstSound(heard) - static_cast<std::size_t>(firstLoud);
    ASSERT_LT(begin + 600, heard.size());
    // The gain runs by float steps: a sample may round one step apart.
    for (int k = 0; k < 480; ++k) ASSERT_NEAR(heard[begin + k], expected(k), 256) << "frame " << k;
    EXPECT_EQ(heard[begin + 500], (255 - 128) * 256);
    EXPECT_EQ(heard[begin + 501], (0 - 128) * 256);
    EXPECT_TRUE(freeWhilePlaying(voice));
}

TEST_F(InstanceTest, TheEndIsRetiredAbout20MsAfterTheLastSampleIsHeardAndTheWorkerRemovesIt) {
    Ref<Voice>& voice = voiceOf(levelWav(2000, 10000));
    ASSERT_TRUE(voice);
    std::atomic<int> ends{0};
    voice->setEndHandler([&](Voice& ended) {
        EXPECT_EQ(&ended, voice.get());
        ++ends;
    });
    // Held here too, so that it can still be asked once the voice has freed it.
    Ref<PlaybackInstance> instance = Ref<PlaybackInstance>::share(voice->newestInstance());
    const uint32_t started = clock->now();
    start(*voice, 0);
    ASSERT_TRUE(playUntil([&] { return instance->isRetired(); }));
    const uint32_t retiredAt = clock->now();
    EXPECT_TRUE(instance->reachedEnd());
    EXPECT_EQ(instance->state(), PlaybackInstance::statePlaying);
    // The last sample of the level is heard 2000 ms after the first.
    const std::vector<int16_t> heard = heardLeft();
    const std::size_t first = firstSound(heard);
    std::size_t last = heard.size();
    while (last > 0 && heard[last - 1] == 0) --last;
    EXPECT_EQ(last - first, 96000u - 1);
    const double lastHeardMs = started + last / 48.0;
    EXPECT_GE(retiredAt - lastHeardMs, 20.0);
    EXPECT_LE(retiredAt - lastHeardMs, 40.0);
    EXPECT_GT(instance->drainTime(), 20);
    ASSERT_TRUE(playUntil([&] { return voice->instanceCount() == 0; }, 100));
    EXPECT_EQ(ends, 1);
    // With every instance gone the voice stays where the last one was removed.
    const int32_t removedAt = voice->position();
    EXPECT_GE(removedAt, 2000);
    EXPECT_LE(removedAt, 2100);
    play(100);
    EXPECT_EQ(voice->position(), removedAt);
    instance.reset();
    EXPECT_TRUE(freeWhilePlaying(voice));
}

TEST_F(InstanceTest, SeekIsForNewInstancesOnly) {
    Ref<Voice>& voice = voiceOf(levelWav(3000, 10000));
    ASSERT_TRUE(voice);
    PlaybackInstance* instance = voice->newestInstance();
    start(*voice, 10);
    EXPECT_THROW(instance->seek(0), AssertionFailure);
    ASSERT_TRUE(voice->stop(10));
    EXPECT_THROW(instance->seek(0), AssertionFailure);
    EXPECT_TRUE(freeWhilePlaying(voice));
}

} // namespace
} // namespace zt
