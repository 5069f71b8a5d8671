/*
 * Takes voices through play, stop, seek and free and checks the sound that comes out as well as
 * the state they report. A test gets a voice from newVoice, starts it with startPlaying, lets
 * sound run with play and collects the samples with heardLeft. The samples of clock.wav name the
 * millisecond they belong to, so they show where playback stands; level.wav holds one level, on
 * which a fade is easy to measure. The fade tests count frames at 48 per millisecond.
 */
#include "media/audio/playback/voice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "tests/media/audio/playback/playback_fixture.h"

namespace zt {
namespace {

using test::clockWav;
using test::levelWav;
using test::PlaybackTest;

class VoiceTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        // Four seconds leave room for the farthest seek, to 3000 ms, and for what is played after
        // it.
        sources[u"level.wav"] = levelWav(4000, 10000);
        sources[u"clock.wav"] = clockWav(4000);
    }
    // ASSERT_TRUE returns from the function it stands in, so this helper has to return void, and a
    // failure here marks the test without leaving its body.
    void startPlaying(Voice& voice, int32_t fadeInMs) {
        ASSERT_TRUE(voice.play(fadeInMs));
        ASSERT_TRUE(clock->waitUntilIdle());
    }
};

TEST_F(VoiceTest, PlayWhilePlayingAndStopWhileIdleAnswerFalseAndChangeNothing) {
    Ref<Voice>& voice = newVoice(u"level.wav", -1);
    ASSERT_TRUE(voice);
    EXPECT_FALSE(voice->isPlaying());
    // Stopping an idle voice must not cost it the instance that was prepared when it was created.
    EXPECT_FALSE(voice->stop(10));
    EXPECT_EQ(voice->instanceCount(), 1);
    startPlaying(*voice, 10);
    // Kept to show by identity that the refused play did not swap the instance for another one.
    PlaybackInstance* playing = voice->newestInstance();
    EXPECT_FALSE(voice->play(10));
    EXPECT_EQ(voice->instanceCount(), 1);
    EXPECT_EQ(voice->newestInstance(), playing);
    // 10 ms make 480 frames.
    EXPECT_EQ(playing->fadeInFrames(), 480);
    EXPECT_TRUE(voice->isPlaying());
    ASSERT_TRUE(voice->stop(10));
    // The first stop ended the playing state at once, though its fade of 10 ms has not been heard
    // yet, so a second one finds nothing to stop.
    EXPECT_FALSE(voice->stop(10));
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_TRUE(freeWhilePlaying(voice));
}

TEST_F(VoiceTest, StopThenPlayResumesWhereItStopped) {
    Ref<Voice>& voice = newVoice(u"clock.wav", -1);
    ASSERT_TRUE(voice);
    startPlaying(*voice, 0);
    play(500);
    ASSERT_TRUE(voice->stop(10));
    const int32_t stoppedAt = voice->savedPosition();
    // The saved position may lie up to 20 ms short of the 500 ms played, but not beyond them.
    EXPECT_GE(stoppedAt, 480);
    EXPECT_LE(stoppedAt, 500);
    // While it fades out and drains the voice stays where it stopped.
    play(20);
    EXPECT_EQ(voice->instanceCount(), 1);
    EXPECT_EQ(voice->position(), stoppedAt);
    // With the 20 ms above this makes 100 ms, enough for the 10 ms fade and for the instance to
    // drain.
    play(80);
    // Takes out what was heard before the stop, so that the next call returns the resumed sound
    // alone.
    heardLeft();
    // The stopped instance has drained and gone meanwhile; that does not move the voice on.
    EXPECT_EQ(voice->instanceCount(), 0);
    EXPECT_EQ(voice->position(), stoppedAt);
    // No fade in: a ramp would scale the first samples, and they would no longer name their
    // millisecond.
    ASSERT_TRUE(voice->play(0));
    EXPECT_EQ(voice->position(), stoppedAt);
    ASSERT_TRUE(clock->waitUntilIdle());
    play(50);
    const std::vector<int16_t> heard = heardLeft();
    const std::size_t first = firstSound(heard);
    // Guards the index below in case nothing but silence was heard.
    ASSERT_LT(first, heard.size());
    // The source's samples say which millisecond they belong to.
    EXPECT_EQ(heard[first], stoppedAt);
    EXPECT_TRUE(freeWhilePlaying(voice));
}

TEST_F(VoiceTest, SeekWhilePlayingCrossFadesOver10MsToTheNewPosition) {
    Ref<Voice>& voice = newVoice(u"clock.wav", -1);
    ASSERT_TRUE(voice);
    startPlaying(*voice, 0);
    play(300);
    heardLeft();
    PlaybackInstance* old = voice->newestInstance();
    voice->seek(3000);
    // The seek does not move the running instance. It fades that one out and starts a second one
    // at the new position.
    ASSERT_EQ(voice->instanceCount(), 2);
    PlaybackInstance* fresh = voice->newestInstance();
    EXPECT_EQ(old->state(), PlaybackInstance::stateStopping);
    EXPECT_EQ(old->fadeOutFrames(), 480);
    EXPECT_EQ(fresh->state(), PlaybackInstance::statePlaying);
    EXPECT_EQ(fresh->fadeInFrames(), 480);
    // The saved position is the seek's business only while nothing plays.
    EXPECT_EQ(voice->savedPosition(), 0);
    ASSERT_TRUE(playUntil([&] { return voice->instanceCount() == 1; }, 1000));
    play(100);
    const std::vector<int16_t> heard = heardLeft();
    // The 100 ms played last are 4800 frames by themselves; the cross-fade before them adds more.
    ASSERT_GT(heard.size(), 4800u);
    // From about 300 to about 3000 without a jump: the ramps spread the step over 10 ms each.
    int largestStep = 0;
    // A hard cut would step by about 2700 between two samples. Spread over 480 frames that is
    // about 6 per sample, well below the limit of 20.
    for (std::size_t i = 1; i < heard.size(); ++i)
        largestStep = std::max(largestStep, std::abs(heard[i] - heard[i - 1]));
    EXPECT_LT(largestStep, 20);
    EXPECT_GE(heard.front(), 300);
    EXPECT_LE(heard.front(), 320);
    EXPECT_GE(heard.back(), 3000);
    // The upper bound leaves time for the old instance to drain before the last 100 ms were
    // played.
    EXPECT_LE(heard.back(), 3300);
    EXPECT_TRUE(freeWhilePlaying(voice));
}

TEST_F(VoiceTest, SeekOfAnIdleVoicePositionsTheNextPlay) {
    Ref<Voice>& voice = newVoice(u"clock.wav", 1500);
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->position(), 1500);
    // Nothing is heard yet, so no cross-fade is needed and the count of instances stays at one.
    voice->seek(2500);
    EXPECT_EQ(voice->instanceCount(), 1);
    EXPECT_EQ(voice->position(), 2500);
    startPlaying(*voice, 0);
    play(30);
    const std::vector<int16_t> heard = heardLeft();
    const std::size_t first = firstSound(heard);
    ASSERT_LT(first, heard.size());
    EXPECT_EQ(heard[first], 2500);
    EXPECT_TRUE(freeWhilePlaying(voice));
}

TEST_F(VoiceTest, FreeingAPlayingVoiceFadesItOutOver10MsAndWaitsForTheWorker) {
    Ref<Voice>& voice = newVoice(u"level.wav", -1);
    ASSERT_TRUE(voice);
    startPlaying(*voice, 0);
    play(200);
    EXPECT_EQ(manager->voiceCount(), 1);
    ASSERT_TRUE(freeWhilePlaying(voice));
    EXPECT_EQ(manager->voiceCount(), 0);
    play(100);
    const std::vector<int16_t> heard = heardLeft();
    std::size_t lastFull = 0;
    for (std::size_t i = 0; i < heard.size(); ++i)
        if (heard[i] == 10000) lastFull = i;
    // From the last sample at full level, walk to the first silent one; the distance between them
    // is the length of the ramp.
    std::size_t silent = lastFull;
    while (silent < heard.size() && heard[silent] != 0) ++silent;
    // 10 ms are 480 frames; the bounds allow for where the ramp's first and last steps fall.
    EXPECT_GE(silent - lastFull, 478u);
    EXPECT_LE(silent - lastFull, 481u);
    for (std::size_t i = silent; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
}

TEST_F(VoiceTest, AnOpenerThatRaisesDuringPlayReachesTheCallerWithTheLockReleased) {
    Ref<Voice>& voice = newVoice(u"level.wav", -1);
    ASSERT_TRUE(voice);
    // The probe and the first instance opened the source.
    EXPECT_EQ(opens, 2);
    startPlaying(*voice, 0);
    ASSERT_TRUE(voice->stop(10));
    // Two opens have been made, so the next one, the third, raises.
    failOpensFrom = 3;
    EXPECT_THROW(voice->play(10), FileOpenError);
    EXPECT_THROW(voice->seek(100), FileOpenError);
    // Another thread gets the lock.
    std::future<bool> other = std::async(std::launch::async, [&] { return voice->isPlaying(); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(other.get());
    // Neither failed call left an instance behind. The one counted is the stopped one, which has
    // had no time to drain.
    EXPECT_EQ(voice->instanceCount(), 1);
    EXPECT_TRUE(freeWhilePlaying(voice));
}

TEST_F(VoiceTest, VolumesMultiplyIntoTheNewestInstancesGain) {
    Ref<Voice>& voice = newVoice(u"level.wav", -1);
    ASSERT_TRUE(voice);
    EXPECT_FLOAT_EQ(voice->volume(), 1.0f);
    EXPECT_FLOAT_EQ(voice->masterVolume(), 1.0f);
    voice->setVolume(0.5f);
    // 0.5 of its own volume times a master volume of 1 gives 0.5.
    EXPECT_NEAR(voice->newestInstance()->outputStream().volume(), 0.5f, 0.001f);
    manager->setMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(voice->masterVolume(), 0.5f);
    // The manager hands its new master volume on to a voice that already exists: 0.5 times 0.5
    // gives 0.25.
    EXPECT_NEAR(voice->newestInstance()->outputStream().volume(), 0.25f, 0.001f);
    EXPECT_EQ(voice->durationMs(), 4000u);
    EXPECT_EQ(voice->name(), u"level.wav");
    EXPECT_EQ(voice->manager(), manager.get());
}

} // namespace
} // namespace zt
