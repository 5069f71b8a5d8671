/*
 * Checks the decoder for uncompressed sound: how it reads, pads, seeks, converts and reports its
 * position. Each test opens a clip or a hand-built RIFF file through openDecoder, calls decode for
 * a number of output bytes and takes them with takeOutput. The output buffer keeps what has not
 * been taken, so later results depend on whether a test consumed the earlier ones. A
 * RecordingStream between source and decoder shows the sizes and offsets asked for. Formats that
 * need converting come out as 16-bit samples one frame late, which shifts the expected indices.
 */
#include "media/audio/decoders/audio_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "media/audio/decoders/decoder_factory.h"
#include "tests/media/audio/audio_fixtures.h"
#include "tests/media/audio/decoders/decoder_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// Since 7 is odd, the values do not repeat within 256 bytes, so a shifted or repeated stretch of
// data shows up: byte 0 is 1, byte 1 is 8, byte 37 is 260 - 256 = 4.
Bytes numbered(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

TEST(RawDecoder, TwentyFourBitsAreReadInWholeSampleChunksAndPlayedAsSixteen) {
    Ref<RecordingStream> stream = makeRef<RecordingStream>(openClip(u"tone_s24_48k_stereo.wav"));
    AudioFormatInfo info{};
    Ref<AudioDecoder> decoder = openDecoder(stream.get(), u".wav", info);
    ASSERT_TRUE(decoder);
    ASSERT_EQ(info.waveFormat.bitsPerSample, 24);
    ASSERT_EQ(info.waveFormat.samplesPerSec, 48000u);
    ASSERT_EQ(info.waveFormat.channels, 2);
    // 0x3000 is 12288 bytes, or 2048 whole frames of 6 bytes, so no sample is split between two
    // reads.
    EXPECT_EQ(decoder->chunkSize(), 0x3000);
    EXPECT_TRUE(sameWaveFormat(decoder->outputBuffer().format, pcmWaveFormat(48000, 2, 16)));

    // Drops the reads made by probing and opening, leaving only those of decoding.
    stream->reads.clear();
    const Bytes pcm = decodeToEnd(*decoder, 4000);
    // Every read asks for a chunk, or for what is left of the data.
    ASSERT_GE(stream->reads.size(), 2u);
    for (std::size_t i = 0; i + 1 < stream->reads.size(); ++i) EXPECT_EQ(stream->reads[i], 0x3000) << i;
    // The last read is cut to the remainder, so it does not run past the data chunk.
    EXPECT_EQ(stream->reads.back(), static_cast<int32_t>(info.dataSize % 0x3000));

    // At the same rate the converter runs one frame behind; each sample keeps the upper 16 bits.
    Bytes source(info.dataSize);
    stream->seek(info.dataOffset);
    ASSERT_EQ(stream->readFully(source.data(), static_cast<int32_t>(source.size())),
              static_cast<int32_t>(info.dataSize));
    // A frame is two samples of 3 bytes in the source and two of 2 bytes in the output, hence 6
    // here and 4 below.
    const std::size_t frames = info.dataSize / 6;
    ASSERT_GE(pcm.size(), frames * 4);
    EXPECT_EQ(sampleAt(pcm, 0), 0);
    EXPECT_EQ(sampleAt(pcm, 1), 0);
    // Counts loud samples so that a silent clip cannot make the comparison pass unnoticed.
    int32_t loud = 0;
    // The last source frame would come out at index frames, which the size check above does not
    // guarantee, so the loop stops one short.
    for (std::size_t f = 0; f + 1 < frames; ++f)
        for (std::size_t c = 0; c < 2; ++c) {
            const uint8_t* s = &source[f * 6 + c * 3];
            // Samples are little-endian and s[0], the lowest byte, is dropped without rounding:
            // the bytes 56 34 12 (hex) become 0x1234.
            const auto expected = static_cast<int16_t>(static_cast<uint16_t>(s[1] | s[2] << 8));
            ASSERT_EQ(sampleAt(pcm, (f + 1) * 2 + c), expected) << "frame " << f;
            if (expected > 10000) ++loud;
        }
    EXPECT_GT(loud, 100);
}

TEST(RawDecoder, DataEndingInsideARequestIsPaddedOnceThenEnds) {
    const Bytes data = numbered(100);
    // The LIST chunk is filled with 'x', so reading past the data would put those bytes where
    // zeros are expected.
    Ref<MemoryStream> stream = streamOf(riffWave(
        {chunk("fmt ", fmtFields(1, 1, 8000, 16000, 2, 16)), chunk("data", data), chunk("LIST", Bytes(40, 'x'))}));
    AudioFormatInfo info{};
    Ref<AudioDecoder> decoder = openDecoder(stream.get(), u".wav", info);
    ASSERT_TRUE(decoder);
    EXPECT_FALSE(decoder->hasConverter());

    EXPECT_TRUE(decoder->decode(64));
    EXPECT_EQ(takeOutput(*decoder, 64), Bytes(data.begin(), data.begin() + 64));
    // 36 real bytes, then zeros; the chunk after the data is not read as sound.
    EXPECT_TRUE(decoder->decode(64));
    Bytes expected(data.begin() + 64, data.end());
    expected.resize(64, 0);
    EXPECT_EQ(takeOutput(*decoder, 64), expected);
    // With no data left decode returns false, yet the request is still filled with silence.
    EXPECT_FALSE(decoder->decode(64));
    EXPECT_EQ(takeOutput(*decoder), Bytes(64, 0));
    // A request the output already holds reads nothing.
    decoder->seek(0);
    // Nothing is taken between these two calls, so the 100 bytes of the first satisfy the second
    // and the length stays at 100.
    EXPECT_TRUE(decoder->decode(100));
    EXPECT_TRUE(decoder->decode(50));
    EXPECT_EQ(decoder->outputBuffer().length(), 100u);
}

TEST(RawDecoder, EightBitSilenceIs128) {
    Ref<Stream> stream = openClip(u"tone_u8_8k.wav");
    AudioFormatInfo info{};
    Ref<AudioDecoder> decoder = openDecoder(stream.get(), u".wav", info);
    ASSERT_TRUE(decoder);
    ASSERT_EQ(info.waveFormat.bitsPerSample, 8);
    // One request covers the whole clip and 50 bytes more; it returns true because it still holds
    // real sound.
    ASSERT_TRUE(decoder->decode(info.dataSize + 50));
    const Bytes pcm = takeOutput(*decoder);
    // More than half the samples must differ from 128, or a decoder giving nothing but silence
    // would pass.
    EXPECT_GT(std::count_if(pcm.begin(), pcm.begin() + info.dataSize, [](uint8_t s) { return s != 128; }),
              info.dataSize / 2);
    EXPECT_EQ(Bytes(pcm.begin() + info.dataSize, pcm.end()), Bytes(50, 128));
    EXPECT_FALSE(decoder->decode(10));
    EXPECT_EQ(takeOutput(*decoder), Bytes(10, 128));
}

TEST(RawDecoder, SeeksLandOnWholeBlocksAfterTheDataOffset) {
    struct Case {
        const char* what;
        Bytes fmt;
        uint32_t ms;
        int64_t offset;
    };
    const Case cases[] = {
        // round(176 400 x 1.001) = 176 576, a multiple of 4.
        {"16-bit stereo at 44.1 kHz", fmtFields(1, 2, 44100, 176400, 4, 16), 1001, 176576},
        // round(264 600 x 1.001) = 264 865, down to a multiple of 6.
        {"24-bit stereo at 44.1 kHz", fmtFields(1, 2, 44100, 264600, 6, 24), 1001, 264864},
        {"the start", fmtFields(1, 2, 44100, 176400, 4, 16), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 300000 bytes of data reach past the largest offset tested, so the end of the data
        // does not limit a seek.
        Ref<RecordingStream> stream =
            makeRef<RecordingStream>(streamOf(riffWave({chunk("fmt ", c.fmt), chunk("data", Bytes(300000, 0))})));
        AudioFormatInfo info{};
        Ref<AudioDecoder> decoder = openDecoder(stream.get(), u".wav", info);
        ASSERT_TRUE(decoder);
        // Leaves output in the buffer, which the seek then has to throw away.
        ASSERT_TRUE(decoder->decode(8));
        decoder->seek(c.ms);
        EXPECT_EQ(stream->seeks.back(), info.dataOffset + c.offset);
        // The position is the time asked for, not that of the rounded offset: 264864 bytes at
        // 264600 a second would be just under 1001 ms.
        EXPECT_EQ(decoder->positionMs(), c.ms);
        // What was decoded before is gone.
        EXPECT_EQ(decoder->outputBuffer().length(), 0u);
    }
}

TEST(RawDecoder, FloatsAreConvertedAndThePositionFollowsTheOutput) {
    Bytes data;
    // Three stereo frames; memcpy takes each float's bits as they are, and put32 stores them
    // little-endian.
    for (float value : {0.5f, -0.5f, 1.0f, -1.0f, 0.25f, 0.0f}) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        put32(data, bits);
    }
    Ref<MemoryStream> stream =
        streamOf(riffWave({chunk("fmt ", fmtFields(3, 2, 1000, 8000, 8, 32)), chunk("data", data)}));
    AudioFormatInfo info{};
    Ref<AudioDecoder> decoder = openDecoder(stream.get(), u".wav", info);
    ASSERT_TRUE(decoder);
    EXPECT_TRUE(decoder->hasConverter());
    EXPECT_TRUE(sameWaveFormat(decoder->conversionFormat(), pcmWaveFormat(1000, 2, 16)));
    // 12 bytes are three output frames: one of silence from the delay, then the first two source
    // frames. The pair 0.25 and 0.0 does not come out.
    EXPECT_TRUE(decoder->decode(12));
    const Bytes pcm = takeOutput(*decoder);
    // One frame behind, on the 16-bit scale.
    EXPECT_EQ(sampleAt(pcm, 0), 0);
    // On a scale of 32767, 0.5 gives 16383.5, which rounds to 16384. The scale is symmetric, so
    // -1.0 below is -32767 and not -32768.
    EXPECT_EQ(sampleAt(pcm, 2), 16384);
    EXPECT_EQ(sampleAt(pcm, 3), -16384);
    EXPECT_EQ(sampleAt(pcm, 4), 32767);
    EXPECT_EQ(sampleAt(pcm, 5), -32767);
    // Three 4-byte frames at 1000 frames a second.
    EXPECT_DOUBLE_EQ(decoder->positionMs(), 3.0);
}

TEST(RawDecoder, ALayoutTheConverterDoesNotTakeDoesNotOpen) {
    // Six channels of 24 bits: the converter takes six channels at 16 bits only.
    Ref<MemoryStream> stream =
        streamOf(riffWave({chunk("fmt ", fmtFields(1, 6, 8000, 144000, 18, 24)), chunk("data", Bytes(180, 0))}));
    AudioFormatInfo info{};
    // The steps of openDecoder are written out here because that helper records a test failure
    // when open refuses. The probe and the factory both accept the layout; the refusal comes from
    // open.
    ASSERT_TRUE(probeAudioFormat(stream.get(), u".wav", info));
    Ref<AudioDecoder> decoder = audioDecoderForFormat(stream.get(), u"six.wav", info);
    decoder->setSourceStream(stream.get());
    EXPECT_FALSE(decoder->open(info));
}

} // namespace
} // namespace zt::test
