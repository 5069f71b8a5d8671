#include "media/audio/playback/sound_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/text/utf16.h"
#include "media/audio/format/audio_format_probe.h"

#include "tests/media/audio/playback/playback_fixture.h"

namespace zt {
namespace {

using test::levelWav;
using test::PlaybackTest;
using test::wavOf;

class ManagerTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        sources[u"level.wav"] = levelWav(3000, 10000);
    }
};

TEST_F(ManagerTest, AMasterVolumeOtherThanTheDefaultIsPushedToNewVoices) {
    struct Case {
        float master;
        float pushed;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{1.0f, 1.0f}, Case{0.25f, 0.25f}, Case{0.0f, 0.0f}, Case{nan, nan}}) {
        manager->setMasterVolume(c.master);
        Ref<Voice>& voice = newVoice(u"level.wav", -1);
        ASSERT_TRUE(voice);
        if (std::isnan(c.pushed))
            EXPECT_TRUE(std::isnan(voice->masterVolume()));
        else
            EXPECT_FLOAT_EQ(voice->masterVolume(), c.pushed);
    }
}

TEST_F(ManagerTest, SourcesThatDoNotPlayGiveNoVoice) {
    // Unknown to the opener, not a sound at all, and a format refused.
    sources[u"text.wav"] = Bytes{'h', 'e', 'l', 'l', 'o'};
    // PCM of no channels: refused by the WAV probe and by FFmpeg.
    sources[u"odd.wav"] = wavOf(1, 44100, 0, 16, 100, [](uint32_t, uint16_t) { return 0; });
    for (const char16_t* name : {u"missing.wav", u"text.wav", u"odd.wav"})
        EXPECT_FALSE(manager->createVoice(name, -1)) << utf16ToUtf8(name);
    EXPECT_EQ(manager->voiceCount(), 0);
    // An opener that raises while the source is probed: the same.
    failOpensFrom = 1;
    EXPECT_FALSE(manager->createVoice(u"level.wav", -1));
    // One that raises for the first instance ends createVoice with its exception.
    failOpensFrom = opens + 2;
    EXPECT_THROW(manager->createVoice(u"level.wav", -1), FileOpenError);
    EXPECT_EQ(manager->voiceCount(), 0);
}

TEST_F(ManagerTest, TheCustomFormatHookAnswersForTheNamesItKnows) {
    // It knows two names: one it gives no format, one whose format it probes itself (an
    // extension-less name no probe of ours would take).
    customFormatHook = [](const String& name, AudioFormatInfo* info) {
        if (name == u"silent") return true;
        if (name != u"known") return false;
        return probeAudioFormat(test::streamOf(levelWav(1000, 100)).get(), u".wav", *info);
    };
    sources[u"known"] = levelWav(1000, 100);
    EXPECT_FALSE(manager->createVoice(u"silent", -1));
    const int32_t before = opens;
    Ref<Voice>& voice = newVoice(u"known");
    EXPECT_TRUE(voice);
    // Only the first instance opened the source.
    EXPECT_EQ(opens, before + 1);
    EXPECT_EQ(voice->durationMs(), 1000u);
    customFormatHook = nullptr;
}

TEST_F(ManagerTest, NoDeviceGivesNoManager) {
    const SoundDeviceFactory previous = soundDeviceHook;
    soundDeviceHook = nullptr;
    EXPECT_FALSE(createSoundManager());
    soundDeviceHook = previous;
    host::dsound::failNextBufferCreations(1);
    EXPECT_FALSE(createSoundManager());
    EXPECT_TRUE(createSoundManager());
    EXPECT_EQ(soundManagerHook, &createSoundManager);
}

TEST_F(ManagerTest, TheMasterClockIsMadeOnceAndStartedOnDemand) {
    ClockedSoundOutput* first = manager->masterClock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->masterClock(), first);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(manager->startMasterClock(), 0.0);
    EXPECT_TRUE(first->isPlaying());

    const SoundDeviceFactory previous = soundDeviceHook;
    soundDeviceHook = nullptr;
    Ref<SoundManager> deviceless = SoundManager::create();
    soundDeviceHook = previous;
    EXPECT_EQ(deviceless->masterClock(), nullptr);
    EXPECT_EQ(deviceless->startMasterClock(), -1.0);
    EXPECT_FALSE(deviceless->createVoice(u"level.wav", -1));
}

TEST_F(ManagerTest, FreeingTheManagerLetsItsVoicesGoToTheirHolders) {
    Ref<Voice>& idle = newVoice(u"level.wav", -1);
    Ref<Voice>& playing = newVoice(u"level.wav", -1);
    ASSERT_TRUE(idle && playing);
    ASSERT_TRUE(playing->play(0));
    ASSERT_TRUE(clock->waitUntilIdle());
    play(100);
    manager.reset();
    EXPECT_EQ(idle->manager(), nullptr);
    EXPECT_EQ(idle->instanceCount(), 0);
    // The playing one fades out and drains as its own teardown would have made it.
    EXPECT_EQ(playing->newestInstance()->state(), PlaybackInstance::stateStopping);
    ASSERT_TRUE(playUntil([&] { return playing->instanceCount() == 0; }, 1000));
    // Without a manager there is no device: nothing starts.
    EXPECT_FALSE(idle->play(10));
    idle->seek(100);
    EXPECT_EQ(idle->instanceCount(), 0);
    EXPECT_FALSE(playing->isPlaying());
    EXPECT_TRUE(freeWhilePlaying(idle));
    EXPECT_TRUE(freeWhilePlaying(playing));
}

} // namespace
} // namespace zt
