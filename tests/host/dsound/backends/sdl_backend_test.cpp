#include "host/dsound/backends/sdl_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/host/dsound/recorded_sound.h"
#include "tests/support/temp_folder.h"

namespace host::dsound::test {
namespace {

// SDL reads its driver from the environment when its audio starts, that is with each device open.
class SdlAudio : public ::testing::Test {
protected:
    void SetUp() override { useAudioBackend(nullptr); }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }
    static void useDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
};

const WAVEFORMATEX toneFormat = pcmFormat(44100, 2, 16);
constexpr uint32_t toneFrames = 44100;

// A tone that is not silent at its first frame, so that its onset can be found in a recording.
int32_t toneSample(uint32_t frame, uint32_t channel) {
    return static_cast<int32_t>(3000 + 12000 * std::sin(frame * (channel + 1) * 0.05));
}

struct Playing {
    IDirectSound8* sound = nullptr;
    IDirectSoundBuffer* buffer = nullptr;
    ~Playing() {
        if (buffer) buffer->Release();
        if (sound) sound->Release();
    }
};

// Opens the device and plays the tone buffer; false when the device does not open.
bool startTone(Playing& p) {
    if (DirectSoundCreate8(nullptr, &p.sound, nullptr) != DS_OK) return false;
    WAVEFORMATEX format = toneFormat;
    DSBUFFERDESC description{sizeof(DSBUFFERDESC), streamFlags, toneFrames * 4, 0, &format, GUID_NULL};
    EXPECT_EQ(p.sound->CreateSoundBuffer(&description, &p.buffer, nullptr), DS_OK);
    if (!p.buffer) return false;
    writeFrames(p.buffer, format, toneFrames * 4, 0, toneFrames, toneSample);
    EXPECT_EQ(p.buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    return true;
}

// Waits, up to a bound, for SDL's thread to get somewhere.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_F(SdlAudio, TheDiskDriverKeepsWhatTheRecordingDeviceHears) {
    constexpr std::size_t compared = 30000;
    std::vector<int16_t> expected;
    {
        RecordingAudioBackend recording;
        useAudioBackend(&recording);
        {
            Playing p;
            ASSERT_TRUE(startTone(p));
            recording.clearOutput();
            recording.advance(1000);
        }
        expected = recording.output();
        useAudioBackend(nullptr);
    }
    ASSERT_GE(expected.size(), compared * 2);

    zt::test::TempFolder folder;
    const std::string file = folder.file("played.raw");
    useDriver("disk");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    // A millisecond per period, so the test does not wait for the audio in real time.
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    // The device pulls silence until the buffer plays; how long depends on how busy the machine
    // is, so wait for the compared samples after the first sound rather than for a file size.
    std::vector<int16_t> played;
    std::size_t onset = 0;
    const auto readPlayed = [&] {
        std::ifstream in(file, std::ios::binary);
        played.clear();
        for (int16_t s; in.read(reinterpret_cast<char*>(&s), sizeof s);) played.push_back(s);
        onset = 0;
        while (onset < played.size() && played[onset] == 0) ++onset;
        return onset < played.size() && played.size() >= onset + compared * 2;
    };
    {
        Playing p;
        ASSERT_TRUE(startTone(p));
        ASSERT_TRUE(waitFor(readPlayed));
    }
    ASSERT_EQ(onset % 2, 0u);
    for (std::size_t i = 0; i < compared * 2; ++i) ASSERT_EQ(played[onset + i], expected[i]) << i;
}

TEST_F(SdlAudio, TheDummyDriverMovesTheCursors) {
    useDriver("dummy");
    Playing p;
    ASSERT_TRUE(startTone(p));
    ASSERT_TRUE(waitFor([&] { return cursorsOf(p.buffer).play > 0; }));
    const Cursors moving = cursorsOf(p.buffer);
    EXPECT_NE(moving.write, moving.play);
    ASSERT_EQ(p.buffer->Stop(), DS_OK);
    const Cursors stopped = cursorsOf(p.buffer);
    EXPECT_EQ(stopped.write, stopped.play);
    EXPECT_GE(stopped.play, moving.play);
}

TEST_F(SdlAudio, NoDriverNoDevice) {
    useDriver("no-such-driver");
    IDirectSound8* sound = reinterpret_cast<IDirectSound8*>(1);
    EXPECT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(sound, nullptr);
}

TEST_F(SdlAudio, CallsFromManyThreadsWhileTheDeviceMixes) {
    useDriver("dummy");
    Playing p;
    ASSERT_TRUE(startTone(p));
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            WAVEFORMATEX format = pcmFormat(22050, 1, 8);
            DSBUFFERDESC description{sizeof(DSBUFFERDESC), streamFlags, 4410, 0, &format, GUID_NULL};
            for (int i = 0; i < 200; ++i) {
                IDirectSoundBuffer* mine = nullptr;
                if (p.sound->CreateSoundBuffer(&description, &mine, nullptr) != DS_OK) {
                    failed = true;
                    return;
                }
                void* p1;
                void* p2;
                DWORD n1, n2, play, write;
                if (mine->Play(0, 0, DSBPLAY_LOOPING) != DS_OK ||
                    p.buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_FROMWRITECURSOR | DSBLOCK_ENTIREBUFFER) != DS_OK ||
                    p.buffer->Unlock(p1, n1, p2, n2) != DS_OK || p.buffer->SetVolume(-100 * (i % 10 + t)) != DS_OK ||
                    p.buffer->GetCurrentPosition(&play, &write) != DS_OK || mine->SetCurrentPosition(i % 4410) != DS_OK)
                    failed = true;
                if (i % 3 == 0) mine->Stop();
                mine->Release();
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(failed);
}

} // namespace
} // namespace host::dsound::test
