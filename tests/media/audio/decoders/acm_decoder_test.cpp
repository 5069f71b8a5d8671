/*
 * Builds MS ADPCM WAV files in memory, or opens clips of them, and checks what the decoder made
 * for that type gives back. Generated files go from randomBlocks through adpcmWav and streamOf to
 * openDecoder, which probes, creates and opens; decodeToEnd then pulls the PCM. Correct samples
 * are judged against FFmpeg's decoding of the same bytes, while the predictor test compares with a
 * second file lacking the bad block. Where the calls to the codec matter, an AcmRecorder is
 * created after the decoder has opened and before the first decode, so it sees the conversions
 * that follow.
 */
#include "media/audio/decoders/acm_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "foundation/text/utf16.h"
#include "host/acm/acm_recorder.h"
#include "host/kernel/float_control.h"
#include "tests/media/audio/audio_fixtures.h"
#include "tests/media/audio/decoders/decoder_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// An MS ADPCM WAV file of the given blocks, with the extension every encoder writes.
Bytes adpcmWav(uint16_t channels, uint16_t blockAlign, const Bytes& blocks) {
    // Each channel's block header takes 7 bytes and already holds two samples; each byte after the
    // headers holds two more as nibbles. A stereo block of 256 bytes gives (256 - 14) * 2 / 2 + 2
    // = 244 samples a channel, a mono one 249 * 2 + 2 = 500.
    const uint16_t samplesPerBlock = static_cast<uint16_t>((blockAlign - 7 * channels) * 2 / channels + 2);
    // The byte rate follows from the block's duration: for mono blocks of 256 bytes, 8000 * 256 /
    // 500 = 4096 bytes a second.
    Bytes fmt = fmtFields(2, channels, 8000, 8000u * blockAlign / samplesPerBlock, blockAlign, 4);
    // The size of the extension after this field: 2 bytes of samples per block, 2 of pair count
    // and 7 pairs of 4 bytes make 32. It must change with the table below.
    put16(fmt, 32);
    put16(fmt, samplesPerBlock);
    put16(fmt, 7);
    const int16_t coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    for (const auto& pair : coefficients) {
        // The cast keeps the two's complement bits, so -256 is written as 0xFF00.
        put16(fmt, static_cast<uint16_t>(pair[0]));
        put16(fmt, static_cast<uint16_t>(pair[1]));
    }
    return riffWave({chunk("fmt ", fmt), chunk("data", blocks)});
}

// Blocks of any nibbles, every header's predictor among the seven and its step and samples
// anything: the codec's every path, clipping and the step's bounds included.
Bytes randomBlocks(uint16_t channels, uint16_t blockAlign, int count, uint32_t seed) {
    // A fixed seed gives mt19937 the same sequence on every platform, so a failing block can be
    // reproduced.
    std::mt19937 random(seed);
    Bytes blocks(static_cast<std::size_t>(blockAlign) * count);
    for (uint8_t& b : blocks) b = static_cast<uint8_t>(random());
    // A block begins with one predictor byte per channel, before the steps and samples, so only
    // its first one or two bytes are brought into 0 to 6.
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c) blocks[static_cast<std::size_t>(i) * blockAlign + c] %= 7;
    return blocks;
}

// Ours through the decoder the factory makes, theirs through FFmpeg's adpcm_ms: every sample of
// every whole block the same.
void expectFFmpegsSamples(const String& name, Ref<Stream> ours, Ref<Stream> theirs) {
    // The ASSERTs below leave only this helper, so a caller looping over files goes on to the next
    // one; the trace tells which file failed.
    SCOPED_TRACE(utf16ToUtf8(name));
    const Bytes expected = ffmpegPcm(theirs.get(), name);
    AudioFormatInfo info{};
    Ref<AudioDecoder> decoder = openDecoder(ours.get(), u".wav", info);
    ASSERT_TRUE(decoder);
    ASSERT_EQ(info.typeCode, audioTypeAdpcmWav);
    // The size of one decoded block in 16-bit PCM. For mono blocks of 1460 bytes it is (1453 * 2 +
    // 2) * 2 = 5816.
    const uint32_t blockBytes =
        ((info.waveFormat.blockAlign - 7u * info.waveFormat.channels) * 2 / info.waveFormat.channels + 2) *
        info.waveFormat.channels * 2;
    // The division drops a partial block at the end, which has no samples to compare.
    const uint32_t wholeBlocks = info.dataSize / info.waveFormat.blockAlign;
    ASSERT_GE(wholeBlocks, 1u);
    ASSERT_EQ(expected.size(), wholeBlocks * blockBytes);
    // Steps of 1000 bytes do not line up with decoded blocks such as 5816 bytes, so output has to
    // carry over correctly from one request to the next.
    const Bytes pcm = decodeToEnd(*decoder, 1000);
    ASSERT_GE(pcm.size(), expected.size());
    for (std::size_t i = 0; i < expected.size() / 2; ++i)
        ASSERT_EQ(sampleAt(pcm, i), sampleAt(expected, i)) << "sample " << i;
    // Output beyond the last whole block may only be the silence that fills up a request.
    EXPECT_EQ(Bytes(pcm.begin() + static_cast<std::ptrdiff_t>(expected.size()), pcm.end()),
              Bytes(pcm.size() - expected.size(), 0));
}

class AdpcmDecoder : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps googletest from running the test body.
    void SetUp() override { ASSERT_TRUE(isMediaAvailable()); }
};

TEST_F(AdpcmDecoder, EncodedFilesDecodeAsFFmpegDecodesThem) {
    for (const char16_t* name :
         {u"tone_adpcm_mono_256.wav", u"tone_adpcm_mono_1024.wav", u"tone_adpcm_mono_2048.wav",
          u"tone_adpcm_mono_4096.wav", u"tone_adpcm_stereo_256.wav", u"tone_adpcm_stereo_1024.wav",
          u"tone_adpcm_stereo_2048.wav", u"tone_adpcm_stereo_4096.wav", u"tone_adpcm_ms.wav"})
        expectFFmpegsSamples(name, openClip(name), openClip(name));
}

TEST_F(AdpcmDecoder, BlocksThatDoNotDivideTheChunkDecodeAsFFmpegDecodesThem) {
    // 1460 bytes, which no encoder here writes: 2048 is not a whole number of them.
    for (uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        // The channel count doubles as the seed, so the mono and stereo files differ in content
        // too.
        const Bytes file = adpcmWav(channels, 1460, randomBlocks(channels, 1460, 5, channels));
        expectFFmpegsSamples(channels == 1 ? u"mono_1460.wav" : u"stereo_1460.wav", streamOf(file), streamOf(file));
    }
}

// The expected chunk is the smallest whole number of blocks that reaches 2048 bytes: eight of 256,
// two of 1460, one of 2048 or one of 4096.
TEST_F(AdpcmDecoder, EachConversionIsGivenWholeBlocks) {
    struct Case {
        uint16_t blockAlign;
        uint32_t chunk;
    };
    for (const Case& c : {Case{256, 2048}, Case{1460, 2920}, Case{2048, 2048}, Case{4096, 4096}}) {
        SCOPED_TRACE(c.blockAlign);
        // Seven blocks and a part of one.
        Bytes blocks = randomBlocks(1, c.blockAlign, 8, 7);
        // Eight blocks less half of one: with 256-byte blocks, 2048 - 128 = 1920 bytes remain.
        blocks.resize(blocks.size() - c.blockAlign / 2);
        Ref<MemoryStream> stream = streamOf(adpcmWav(1, c.blockAlign, blocks));
        AudioFormatInfo info{};
        Ref<AudioDecoder> decoder = openDecoder(stream.get(), u".wav", info);
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->chunkSize(), static_cast<int32_t>(c.chunk));
        host::AcmRecorder recorder;
        decodeToEnd(*decoder, 4000);
        uint32_t converted = 0;
        for (const host::AcmConversionRecord& r : recorder.conversions) {
            EXPECT_EQ(r.flags, host::ACM_STREAMCONVERTF_BLOCKALIGN);
            // The codec takes whole blocks and leaves the rest: of 1920 bytes it uses 1920 - 1920
            // % 256 = 1792.
            EXPECT_EQ(r.sourceUsed, r.sourceLength - r.sourceLength % c.blockAlign);
            converted += r.sourceUsed;
        }
        // Only the part of a block at the end is left out.
        EXPECT_EQ(converted, 7u * c.blockAlign);
    }
}

TEST_F(AdpcmDecoder, ABlockNamingAnUnknownPredictorIsSilent) {
    Bytes blocks = randomBlocks(2, 256, 3, 11);
    Bytes good = blocks;
    // The reference is the same file with its middle block cut out, leaving the first and third.
    good.erase(good.begin() + 256, good.begin() + 512);
    // Byte 1 of the second block is the second channel's predictor, and 7 is the first value past
    // the table. The first channel's stays valid, yet both channels are expected to be silent.
    blocks[256 + 1] = 7;
    Ref<MemoryStream> stream = streamOf(adpcmWav(2, 256, blocks));
    Ref<MemoryStream> reference = streamOf(adpcmWav(2, 256, good));
    AudioFormatInfo info{};
    Ref<AudioDecoder> decoder = openDecoder(stream.get(), u".wav", info);
    Ref<AudioDecoder> referenceDecoder = openDecoder(reference.get(), u".wav", info);
    ASSERT_TRUE(decoder && referenceDecoder);
    // One block decodes to 244 frames of 4 bytes, so a step of 976 takes exactly one block and no
    // padding enters the comparison.
    const Bytes pcm = decodeToEnd(*decoder, 976);
    const Bytes expected = decodeToEnd(*referenceDecoder, 976);
    // 244 stereo frames a block: the second is silent, the blocks around it as without it.
    ASSERT_EQ(pcm.size(), 3u * 976);
    EXPECT_EQ(Bytes(pcm.begin(), pcm.begin() + 976), Bytes(expected.begin(), expected.begin() + 976));
    EXPECT_EQ(Bytes(pcm.begin() + 976, pcm.begin() + 1952), Bytes(976, 0));
    // Each block's header restarts the codec's state, so the third block decodes the same whether
    // or not a bad one came before it.
    EXPECT_EQ(Bytes(pcm.begin() + 1952, pcm.end()), Bytes(expected.begin() + 976, expected.end()));
}

TEST_F(AdpcmDecoder, TheFloatingPointStateSurvivesAConversion) {
    Ref<MemoryStream> stream = streamOf(adpcmWav(1, 256, randomBlocks(1, 256, 2, 3)));
    AudioFormatInfo info{};
    Ref<AudioDecoder> decoder = openDecoder(stream.get(), u".wav", info);
    ASSERT_TRUE(decoder);
    const host::FloatControl before = host::currentFloatControl();
    host::AcmRecorder recorder;
    // A codec that unmasks division by zero and changes the rounding.
    recorder.duringConversion = [] {
        const host::FloatControl now = host::currentFloatControl();
        // The exclusive or flips both rounding bits in each control word, so the mode changes
        // whatever it was before. Clearing 0x0004 unmasks x87 division by zero.
        host::setFloatControl(
            {static_cast<uint16_t>((now.x87ControlWord & ~0x0004) ^ 0x0C00), now.sseControl ^ 0x6000});
    };
    EXPECT_TRUE(decoder->decode(1000));
    // Proves that the hook ran; without a conversion the comparisons below would pass on an
    // untouched state.
    ASSERT_EQ(recorder.conversions.size(), 1u);
    const host::FloatControl after = host::currentFloatControl();
    EXPECT_EQ(after.x87ControlWord, before.x87ControlWord);
    // Ordinary arithmetic sets the SSE exception flags and they stay set, so they are left out and
    // only the control bits are compared.
    EXPECT_EQ(after.sseControl & ~host::sseExceptionFlags, before.sseControl & ~host::sseExceptionFlags);
}

TEST_F(AdpcmDecoder, AnExtensionTheCodecRefusesEndsTheSoundAtOnce) {
    Bytes file = adpcmWav(1, 256, randomBlocks(1, 256, 2, 5));
    // The number of coefficient pairs: 2.
    file[12 + 8 + 16 + 4] = 2;
    Ref<MemoryStream> stream = streamOf(file);
    AudioFormatInfo info{};
    Ref<AudioDecoder> decoder = openDecoder(stream.get(), u".wav", info);
    ASSERT_TRUE(decoder);
    // Opening succeeds and the refusal shows only at the first decode, which reports the end but
    // still fills the request with silence.
    EXPECT_FALSE(decoder->decode(100));
    EXPECT_EQ(takeOutput(*decoder), Bytes(100, 0));
}

} // namespace
} // namespace zt::test
