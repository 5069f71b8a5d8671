#pragma once
// Sound managers and voices on the recording device and a fake clock. The sources are WAV files
// in memory, given through the manager's source opener. The audio worker is made afresh on the
// test's clock and stopped once the clock is gone, so that no poll of it outlives the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "host/dsound/backends/audio_device.h"
#include "host/dsound/backends/recording_backend.h"
#include "host/dsound/faults.h"
#include "host/kernel/fake_clock.h"
#include "host/kernel/sync.h"
#include "host/kernel/thread.h"
#include "media/audio/playback/playback_instance.h"
#include "media/audio/playback/sound_manager.h"
#include "media/audio/playback/voice.h"
#include "media/audio/worker/audio_worker_thread.h"
#include "tests/media/audio/audio_fixtures.h"

namespace zt::test {

// A WAV file of the given format whose samples are made by sample(frame, channel).
inline Bytes wavOf(uint16_t tag, uint32_t rate, uint16_t channels, uint16_t bits, uint32_t frames,
                   const std::function<int32_t(uint32_t frame, uint16_t channel)>& sample) {
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    Bytes data;
    for (uint32_t frame = 0; frame < frames; ++frame)
        for (uint16_t channel = 0; channel < channels; ++channel) {
            const uint32_t value = static_cast<uint32_t>(sample(frame, channel));
            for (uint16_t byte = 0; byte < bits / 8; ++byte) data.push_back(static_cast<uint8_t>(value >> (8 * byte)));
        }
    return riffWave(
        {chunk("fmt ", fmtFields(tag, channels, rate, rate * blockAlign, blockAlign, bits)), chunk("data", data)});
}

// 16-bit stereo at the device's rate, so that what is heard is what was written: every sample
// holds `level`.
inline Bytes levelWav(uint32_t ms, int16_t level) {
    return wavOf(1, 48000, 2, 16, ms * 48, [level](uint32_t, uint16_t) { return level; });
}

// As levelWav, each sample holding the millisecond it belongs to.
inline Bytes clockWav(uint32_t ms) {
    return wavOf(1, 48000, 2, 16, ms * 48, [](uint32_t frame, uint16_t) { return static_cast<int32_t>(frame / 48); });
}

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_unique<host::FakeClock>();
        restartWorker();
        // The worker is there from the start and waits on the clock.
        audioWorker();
        ASSERT_TRUE(clock->waitUntilIdle());
        host::dsound::useAudioBackend(&backend);
        manager = createSoundManager();
        ASSERT_TRUE(manager);
        manager->setSourceOpener({openSource, this});
    }
    void TearDown() override {
        // A voice a failed test left playing still needs the clock to drain.
        for (Ref<Voice>& voice : voices)
            if (voice) {
                EXPECT_TRUE(freeWhilePlaying(voice));
            }
        manager.reset();
        // The worker's polls end with the clock; then the worker itself can stop.
        clock.reset();
        restartWorker();
        host::dsound::useAudioBackend(nullptr);
        host::dsound::clearFaults();
    }
    static void restartWorker() {
        stopAudioWorkerModule();
        startAudioWorkerModule();
    }

    static Ref<Stream> openSource(void* context, RefCountedObject*, const String& name) {
        auto* self = static_cast<PlaybackTest*>(context);
        const int32_t opened = ++self->opens;
        if (self->failOpensFrom > 0 && opened >= self->failOpensFrom) throw FileOpenError(2);
        auto found = self->sources.find(name);
        return found == self->sources.end() ? nullptr : Ref<Stream>(streamOf(found->second));
    }

    // A voice of the manager that the fixture frees at the end unless the test does.
    Ref<Voice>& newVoice(const String& name, int32_t startArgument = -1) {
        voices.push_back(manager->createVoice(name, startArgument));
        return voices.back();
    }

    // Plays ms on the device and on the clock, in steps of 10 ms after each of which every thread
    // on the clock has come to rest.
    void play(uint32_t ms) {
        for (uint32_t done = 0; done < ms; done += 10) {
            const uint32_t step = std::min(10u, ms - done);
            backend.advance(step);
            clock->advance(step);
            ASSERT_TRUE(clock->waitUntilIdle());
        }
    }
    // Plays 10 ms steps until done() holds, at most limitMs; false when it never did.
    bool playUntil(const std::function<bool()>& done, uint32_t limitMs = 5000) {
        for (uint32_t played = 0; played <= limitMs; played += 10) {
            if (done()) return true;
            play(10);
        }
        return done();
    }
    // Frees the voice on a thread of its own (its teardown waits on the clock) while the device
    // plays; false when the free did not return within limitMs of play. The thread is the
    // system's, so that the clock waits for it from the start.
    bool freeWhilePlaying(Ref<Voice>& voice, uint32_t limitMs = 3000) {
        struct Freeing {
            Ref<Voice>* voice;
            std::atomic<bool> freed{false};
            static uint32_t run(void* self) {
                auto* freeing = static_cast<Freeing*>(self);
                freeing->voice->reset();
                freeing->freed = true;
                return 0;
            }
        } freeing{&voice};
        const host::HANDLE thread = host::CreateThread(nullptr, 0, Freeing::run, &freeing, 0, nullptr);
        EXPECT_NE(thread, host::HANDLE{0});
        const bool done = playUntil([&] { return freeing.freed.load(); }, limitMs);
        // The teardown's wait is a broken contract after 300 polls: the clock moves on until then.
        while (!freeing.freed) {
            clock->advance(10);
            clock->waitUntilIdle(0, 100);
        }
        host::WaitForSingleObject(thread, host::INFINITE);
        host::CloseHandle(thread);
        return done;
    }
    // Index of the first sample that is not 0 (the size when there is none).
    static std::size_t firstSound(const std::vector<int16_t>& heard) {
        std::size_t i = 0;
        while (i < heard.size() && heard[i] == 0) ++i;
        return i;
    }
    // The left channel of what the device played since the last call.
    std::vector<int16_t> heardLeft() {
        const std::vector<int16_t> both = backend.output();
        backend.clearOutput();
        std::vector<int16_t> left;
        for (std::size_t i = 0; i < both.size(); i += 2) left.push_back(both[i]);
        return left;
    }

    std::unique_ptr<host::FakeClock> clock;
    host::dsound::RecordingAudioBackend backend;
    Ref<SoundManager> manager;
    std::map<String, Bytes> sources;
    std::list<Ref<Voice>> voices;
    std::atomic<int32_t> opens{0};
    // From this open on, the opener raises (0: never).
    std::atomic<int32_t> failOpensFrom{0};
};

} // namespace zt::test
