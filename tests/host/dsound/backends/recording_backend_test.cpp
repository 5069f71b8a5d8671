/*
 * Drives a sound device by hand with advance() and examines what it has recorded. One test plays a
 * known ramp, saves the output as a wave file and checks its header and samples; the other
 * advances the device on a second thread while buffers are created, changed and released, then
 * counts the frames.
 */
#include "host/dsound/backends/recording_backend.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/host/dsound/recorded_sound.h"
#include "tests/support/temp_folder.h"

namespace host::dsound::test {
namespace {

using RecordingDevice = RecordedSound;

// Joins up to four bytes, lowest first: 0x80, 0xBB, 0, 0 make 48000. The index is not checked, so
// the file's size is asserted before the first use.
uint32_t littleEndian(const std::vector<uint8_t>& bytes, std::size_t at, int size) {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return v;
}

TEST_F(RecordingDevice, KeepsItsOutputAsAWaveFile) {
    IDirectSoundBuffer* buffer =
        makeBuffer(pcmFormat(48000, 2, 16), 4800, [](uint32_t f, uint32_t c) { return c ? -f : f; });
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Cleared after Play and before the first advance, so that the file starts with frame 0 of the
    // ramp.
    device.clearOutput();
    device.advance(20);
    zt::test::TempFolder folder;
    const std::string path = folder.file("heard.wav");
    ASSERT_TRUE(device.writeWav(path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // 44 header bytes and two periods of 480 stereo frames.
    ASSERT_EQ(bytes.size(), 44u + 960 * 4);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8 bytes of tag and length: 44 - 8 = 36, plus the data.
    EXPECT_EQ(littleEndian(bytes, 4, 4), 36u + 960 * 4);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(littleEndian(bytes, 20, 2), 1u);     // PCM
    EXPECT_EQ(littleEndian(bytes, 22, 2), 2u);     // channels
    EXPECT_EQ(littleEndian(bytes, 24, 4), 48000u); // rate
    // Bytes per second: 48000 frames of 2 channels with 2 bytes each. The next field is the 4
    // bytes of one frame.
    EXPECT_EQ(littleEndian(bytes, 28, 4), 192000u);
    EXPECT_EQ(littleEndian(bytes, 32, 2), 4u);
    EXPECT_EQ(littleEndian(bytes, 34, 2), 16u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(littleEndian(bytes, 40, 4), 960u * 4);
    // Frame 7: 7 on the left, -7 on the right.
    EXPECT_EQ(static_cast<int16_t>(littleEndian(bytes, 44 + 7 * 4, 2)), 7);
    // The cast restores the sign: 0xFFF9 reads as 65529 before it and as -7 after.
    EXPECT_EQ(static_cast<int16_t>(littleEndian(bytes, 44 + 7 * 4 + 2, 2)), -7);
    EXPECT_FALSE(device.writeWav(folder.file("no/such/folder.wav")));
}

TEST_F(RecordingDevice, AdvancesFromAnotherThreadWhileBuffersChange) {
    IDirectSoundBuffer* buffer = makeBuffer(pcmFormat(44100, 2, 16), 44100, [](uint32_t f, uint32_t) { return f; });
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    std::thread mixing([&] {
        for (int i = 0; i < 500; ++i) device.advance(7);
    });
    WAVEFORMATEX format = pcmFormat(32000, 6, 16);
    // A frame of six 16-bit channels takes 12 bytes, so this holds 6400 frames, 200 ms at 32000 a
    // second.
    DSBUFFERDESC description{sizeof(DSBUFFERDESC), streamFlags, 6400 * 12, 0, &format, GUID_NULL};
    for (int i = 0; i < 300; ++i) {
        IDirectSoundBuffer* other = nullptr;
        ASSERT_EQ(sound->CreateSoundBuffer(&description, &other, nullptr), DS_OK);
        ASSERT_EQ(other->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        ASSERT_EQ(buffer->SetVolume(-(i % 100)), DS_OK);
        cursorsOf(buffer);
        ASSERT_EQ(buffer->SetCurrentPosition(i * 4), DS_OK);
        // Odd rounds stop the buffer first; even rounds release it while it still plays.
        if (i % 2) other->Stop();
        other->Release();
    }
    mixing.join();
    // Every advance of 7 ms yields 336 frames at 48 per millisecond, whatever happened to the
    // buffers meanwhile: 168000 in all.
    EXPECT_EQ(device.framesHeard(), 500u * 7 * 48);
}

} // namespace
} // namespace host::dsound::test
