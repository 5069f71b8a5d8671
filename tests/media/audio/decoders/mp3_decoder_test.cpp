/*
 * Checks MP3 decoding on a clip of known length, on sources that hold no MP3 frame, and on MP3
 * data inside a WAV. The fixture opens the clip with openDecoder, while the other tests make the
 * decoder from an AudioFormatInfo, set its source stream and only then open it. Decoding runs
 * either through decodeToEnd, in requests of a fixed size, or block by block with decodeChunk.
 */
#include "media/audio/decoders/mp3_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "media/audio/streams/offset_stream.h"
#include "tests/media/audio/audio_fixtures.h"
#include "tests/media/audio/decoders/decoder_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// The lame clip: 1.2 seconds, mono at 44.1 kHz.
constexpr uint32_t lameBytes = 52920 * 2;

// The lame clip opened as a playback instance opens it.
class Mp3Decoding : public ::testing::Test {
protected:
    void SetUp() override {
        opened = openDecoder(stream.get(), u".mp3", info);
        ASSERT_TRUE(opened);
        decoder = dynamic_cast<Mp3Decoder*>(opened.get());
        ASSERT_NE(decoder, nullptr);
    }
    Ref<Stream> stream = openClip(u"tone_lame_44k.mp3");
    AudioFormatInfo info{};
    Ref<AudioDecoder> opened;
    // Borrowed from opened, which must outlive its use; the concrete type gives the tests access
    // to the MP3 source.
    Mp3Decoder* decoder = nullptr;
};

TEST_F(Mp3Decoding, DecodesTheWholeStreamThenEnds) {
    EXPECT_FALSE(decoder->hasConverter());
    EXPECT_TRUE(sameWaveFormat(decoder->outputBuffer().format, pcmWaveFormat(44100, 1, 16)));
    const Bytes pcm = decodeToEnd(*decoder, 4410);
    // Twenty-four requests of 4410 bytes, the last of them partly silence.
    EXPECT_EQ(pcm.size(), (lameBytes + 4409) / 4410 * 4410);
    // Low and high bytes are counted alike; silence is all zero bytes and would give no match.
    const auto loud =
        std::count_if(pcm.begin(), pcm.begin() + lameBytes, [](uint8_t b) { return b > 0x40 && b < 0xC0; });
    EXPECT_GT(loud, 1000);
    EXPECT_EQ(Bytes(pcm.begin() + lameBytes, pcm.end()), Bytes(pcm.size() - lameBytes, 0));
    EXPECT_NEAR(decoder->positionMs(), 1200, 0.01);
}

TEST_F(Mp3Decoding, TheBlockThatComesWithTheEndCountsThenAnEmptyOneFails) {
    uint32_t bytes = 0;
    for (int32_t i = 0; i < 1000 && !decoder->source()->ended(); ++i) {
        ASSERT_TRUE(decoder->decodeChunk());
        bytes += decoder->decodedBuffer().length();
        // Emptied on each round, since length() covers what is still waiting and would count a
        // block twice.
        decoder->decodedBuffer().consume(decoder->decodedBuffer().length());
    }
    EXPECT_TRUE(decoder->source()->ended());
    EXPECT_GT(decoder->source()->decodedBytes(), 0u);
    EXPECT_EQ(bytes, lameBytes);
    EXPECT_FALSE(decoder->decodeChunk());
    EXPECT_EQ(decoder->decodedBuffer().length(), 0u);
}

TEST_F(Mp3Decoding, SeeksToTheSampleOfTheTime) {
    // Moves the position and buffers some sound, so that the seek has something to discard.
    ASSERT_TRUE(decoder->decode(5000));
    decoder->seek(1000);
    EXPECT_EQ(decoder->source()->samplePosition(), 44100);
    EXPECT_EQ(decoder->positionMs(), 1000);
    EXPECT_EQ(decoder->outputBuffer().length(), 0u);
    EXPECT_EQ(decoder->decodedBuffer().length(), 0u);
    // Two bytes are one mono sample, so no request can end in padding. With 88200 of the 105840
    // bytes skipped, 17640 remain.
    const Bytes rest = decodeToEnd(*decoder, 2);
    EXPECT_EQ(rest.size(), lameBytes - 44100 * 2);
}

TEST(Mp3Decoder, ASourceWithoutFramesDoesNotOpen) {
    AudioFormatInfo info{};
    info.typeCode = audioTypeMp3;
    info.waveFormat = pcmWaveFormat(44100, 2, 16);
    for (const Bytes& bytes : {Bytes{}, Bytes(4000, 0)}) {
        Ref<MemoryStream> stream = streamOf(bytes);
        Ref<AudioDecoder> decoder = audioDecoderForFormat(stream.get(), u"empty.mp3", info);
        decoder->setSourceStream(stream.get());
        EXPECT_FALSE(decoder->open(info));
        // Before an open succeeds there is nothing to seek.
        decoder->seek(100);
        EXPECT_EQ(decoder->positionMs(), 0);
    }
}

TEST(Mp3Decoder, Mp3InsideAWavIsDecodedFromItsDataOffset) {
    Ref<Stream> file = openClip(u"tone_mp3.wav");
    AudioFormatInfo info{};
    ASSERT_TRUE(probeAudioFormat(file.get(), u".wav", info));
    ASSERT_EQ(info.typeCode, audioTypeMp3);
    ASSERT_EQ(info.embedded, 1u);
    // As the playback instance opens it: the data as a plain MP3 stream.
    Ref<OffsetStream> stream = OffsetStream::create(file.get(), static_cast<int32_t>(info.dataOffset));
    // The offset stream already begins at the MP3 data, so the offset must not be counted a second
    // time.
    info.dataOffset = 0;
    Ref<AudioDecoder> decoder = audioDecoderForFormat(stream.get(), u"tone_mp3.wav", info);
    decoder->setSourceStream(stream.get());
    ASSERT_TRUE(decoder->open(info));
    const Bytes pcm = decodeToEnd(*decoder, 320);
    // A tenth of a second at 16 kHz, with the encoder's delay.
    EXPECT_GE(pcm.size(), 3200u);
    // 1600 samples of 2 bytes are 3200; the delay may add less than 2304 samples, or 4608 bytes.
    EXPECT_LT(pcm.size(), 3200u + 2 * 1152 * 2);
}

} // namespace
} // namespace zt::test
