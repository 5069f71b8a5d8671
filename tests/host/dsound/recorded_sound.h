#pragma once
// A sound object over a recording device that a test moves by hand, and helpers to make buffers
// and write frames into them through Lock and Unlock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include "host/dsound/backends/audio_device.h"
#include "host/dsound/backends/recording_backend.h"
#include "host/dsound/dsound.h"
#include "host/dsound/faults.h"

namespace host::dsound::test {

// The flags the program's streams ask for.
constexpr DWORD streamFlags =
    DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE;

inline WAVEFORMATEX pcmFormat(uint32_t rate, uint16_t channels, uint16_t bits) {
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    return {WAVE_FORMAT_PCM, channels, rate, rate * blockAlign, blockAlign, bits, 0};
}

// Sample s of channel c of frame f, as 16-bit (or, for 8-bit buffers, the low byte of) PCM.
using SampleSource = std::function<int32_t(uint32_t frame, uint32_t channel)>;

// Writes frames [first, first + count) of a buffer through Lock/Unlock, wrapping.
inline void writeFrames(IDirectSoundBuffer* buffer, const WAVEFORMATEX& format, DWORD bytes, uint32_t first,
                        uint32_t count, const SampleSource& sample) {
    std::vector<uint8_t> pcm;
    for (uint32_t f = first; f < first + count; ++f)
        for (uint32_t c = 0; c < format.nChannels; ++c) {
            const int32_t s = sample(f, c);
            pcm.push_back(static_cast<uint8_t>(s));
            if (format.wBitsPerSample == 16) pcm.push_back(static_cast<uint8_t>(s >> 8));
        }
    const DWORD offset = first * format.nBlockAlign % bytes;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    ASSERT_EQ(buffer->Lock(offset, static_cast<DWORD>(pcm.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memcpy(p1, pcm.data(), n1);
    if (p2) std::memcpy(p2, pcm.data() + n1, n2);
    ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
}

struct Cursors {
    DWORD play = 0;
    DWORD write = 0;
    bool operator==(const Cursors&) const = default;
};

inline Cursors cursorsOf(IDirectSoundBuffer* buffer) {
    Cursors c;
    EXPECT_EQ(buffer->GetCurrentPosition(&c.play, &c.write), DS_OK);
    return c;
}

inline void PrintTo(const Cursors& c, std::ostream* os) {
    *os << "{play " << c.play << ", write " << c.write << "}";
}

// The left (or, with channel 1, right) samples of interleaved stereo output.
inline std::vector<int16_t> channelOf(const std::vector<int16_t>& stereo, uint32_t channel) {
    std::vector<int16_t> side;
    for (std::size_t i = channel; i < stereo.size(); i += 2) side.push_back(stereo[i]);
    return side;
}

class RecordedSound : public ::testing::Test {
protected:
    void SetUp() override {
        useAudioBackend(&device);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), DS_OK);
    }
    void TearDown() override {
        for (IDirectSoundBuffer* b : buffers) b->Release();
        if (sound) sound->Release();
        useAudioBackend(nullptr);
        clearFaults();
    }

    // A buffer of `frames` frames, released with the fixture; the whole ring is written when
    // sample is given.
    IDirectSoundBuffer* makeBuffer(const WAVEFORMATEX& format, uint32_t frames, const SampleSource& sample = nullptr,
                                   DWORD flags = streamFlags) {
        WAVEFORMATEX f = format;
        const DWORD bytes = frames * format.nBlockAlign;
        DSBUFFERDESC description{sizeof(DSBUFFERDESC), flags, bytes, 0, &f, GUID_NULL};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(sound->CreateSoundBuffer(&description, &buffer, nullptr), DS_OK);
        if (!buffer) return nullptr;
        buffers.push_back(buffer);
        if (sample) writeFrames(buffer, format, bytes, 0, frames, sample);
        return buffer;
    }

    // Plays ms more and answers only the frames pulled meanwhile.
    std::vector<int16_t> play(uint32_t ms) {
        device.clearOutput();
        device.advance(ms);
        return device.output();
    }

    RecordingAudioBackend device;
    IDirectSound8* sound = nullptr;
    std::vector<IDirectSoundBuffer*> buffers;
};

} // namespace host::dsound::test
