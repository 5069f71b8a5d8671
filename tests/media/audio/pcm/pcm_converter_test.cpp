/*
 * Checks conversion of PCM blocks between rates, channel counts and sample sizes. For each block
 * prepare takes both formats and the source size and returns the size of the output in bytes, then
 * convert writes that output and returns the source frames it used. A converter carries its last
 * frames and its position between them from one block to the next, so a stream needs one converter
 * throughout, and unrelated cases each get their own. Most expectations are small enough to work
 * out by hand.
 */
#include "media/audio/pcm/pcm_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/media/audio/audio_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// The 32-bit PCM layout already has the right sizes for floats; the tag alone tells the two kinds
// of 32-bit sample apart.
WaveFormat floatFormat(uint32_t rate, uint16_t channels) {
    WaveFormat format = pcmWaveFormat(rate, channels, 32);
    format.formatTag = waveFormatIeeeFloat;
    return format;
}

Bytes int16Samples(const std::vector<int16_t>& samples) {
    Bytes out;
    for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
    return out;
}

// Copies the bytes as they lie in memory, so that NaN and the infinities reach the converter with
// their bit patterns intact.
Bytes floatSamples(const std::vector<float>& samples) {
    Bytes out(samples.size() * 4);
    std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

std::vector<int16_t> int16Values(const Bytes& bytes) {
    std::vector<int16_t> out;
    // Low byte first: 0x9C, 0xFF reads as 0xFF9C, which is -100. Testing i + 1 rather than size -
    // 1 keeps an empty input from wrapping around and leaves out an odd last byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    return out;
}

// One block through a converter: prepare, then convert into exactly what prepare counted.
std::vector<int16_t> convert16(PcmConverter& converter, const WaveFormat& from, const WaveFormat& to,
                               const Bytes& source) {
    const uint32_t bytes = converter.prepare(from, to, static_cast<uint32_t>(source.size()));
    Bytes target(bytes);
    converter.convert(source.data(), target.data());
    return int16Values(target);
}

TEST(PcmConverter, FrameCountFrom44100To48000) {
    PcmConverter converter;
    const WaveFormat from = pcmWaveFormat(44100, 2, 16);
    const WaveFormat to = pcmWaveFormat(48000, 2, 16);
    Bytes source(4096, 0);
    // 1024 frames: the output phases 0, 0.91875, 1.8375, ... below 1024 are 1115 frames.
    EXPECT_EQ(converter.prepare(from, to, 4096), 4460u);
    Bytes target(4460);
    // The result counts source frames, 4096 / 4 = 1024, not the 1115 frames written.
    EXPECT_EQ(converter.convert(source.data(), target.data()), 1024u);
}

// An output on a whole step falls on the frame before the newest one. A new converter has only
// silence there, hence the leading pair of zeros, and the newest frame waits for the next block.
TEST(PcmConverter, AtEqualRatesTheOutputRunsOneFrameBehind) {
    PcmConverter converter;
    const WaveFormat format = pcmWaveFormat(44100, 2, 16);
    EXPECT_EQ(convert16(converter, format, format, int16Samples({100, -100, 200, -200, 300, -300})),
              (std::vector<int16_t>{0, 0, 100, -100, 200, -200}));
    // The next block goes on from the last frame of this one.
    EXPECT_EQ(convert16(converter, format, format, int16Samples({400, -400})), (std::vector<int16_t>{300, -300}));
}

// At t = 1.5 the newest frame weighs 0.75 / 2 = 0.375 and the one before it 0.75. The frame before
// those is still silence in both steps here, so it adds nothing to the sums.
TEST(PcmConverter, InterpolatesThroughTheLastTwoFramesAndHalvesTowardZero) {
    PcmConverter converter;
    const WaveFormat from = pcmWaveFormat(1, 1, 16);
    const WaveFormat to = pcmWaveFormat(2, 1, 16);
    // Output at t = 1 and 1.5 of every frame: 400 * 0.75 = 300 halves to 150; then
    // (800 * 0.75 + 2 * 400 * 0.75) / 2 = 600.
    EXPECT_EQ(convert16(converter, from, to, int16Samples({400, 800})), (std::vector<int16_t>{0, 150, 400, 600}));
    // A converter of its own, since the 400 and 800 kept by the first would enter this result.
    PcmConverter negative;
    // -4 * 0.75 = -3 halves to -1, not -2.
    EXPECT_EQ(convert16(negative, from, to, int16Samples({-4})), (std::vector<int16_t>{0, -1}));
}

TEST(PcmConverter, SixChannelsAreSummedIntoTwo) {
    PcmConverter converter;
    const WaveFormat from = pcmWaveFormat(48000, 6, 16);
    const WaveFormat to = pcmWaveFormat(48000, 2, 16);
    // left = s0 + s1 + s3 + s5, right = s1 + s2 + s4 + s5.
    const Bytes frame = int16Samples({1, 10, 100, 1000, 10000, 20});
    // The first output is the silence before the stream, so the frame is given twice to be heard
    // once. The sums are not averaged: left is 1 + 10 + 1000 + 20 = 1031, right is 10 + 100 +
    // 10000 + 20 = 10130.
    Bytes source = repeated(frame, 2);
    EXPECT_EQ(convert16(converter, from, to, source), (std::vector<int16_t>{0, 0, 1031, 10130}));
}

TEST(PcmConverter, SampleSizesReadOnTheSixteenBitScale) {
    struct Case {
        const char* what;
        WaveFormat format;
        Bytes sample;
        int16_t value;
    };
    // 8-bit samples are centred on 128, so 255 becomes (255 - 128) * 256 = 32512. Wider integers
    // keep their upper two bytes and drop the rest without rounding: 0x1234FF gives 0x1234, not
    // 0x1235. Floats outside the range are clamped and NaN becomes silence; note that the lower
    // end differs, -32768 for -1.5 but -32767 for minus infinity.
    const Case cases[] = {
        {"8-bit 255", pcmWaveFormat(8000, 1, 8), {255}, 127 * 256},
        {"8-bit 0", pcmWaveFormat(8000, 1, 8), {0}, -32768},
        {"24-bit upper bytes", pcmWaveFormat(8000, 1, 24), {0xFF, 0x34, 0x12}, 0x1234},
        {"24-bit negative", pcmWaveFormat(8000, 1, 24), {0x00, 0x00, 0x80}, -32768},
        {"32-bit integer upper bytes", pcmWaveFormat(8000, 1, 32), {0x78, 0x56, 0x34, 0x12}, 0x1234},
        {"32-bit integer full scale", pcmWaveFormat(8000, 1, 32), {0xFF, 0xFF, 0xFF, 0x7F}, 32767},
        {"32-bit integer negative", pcmWaveFormat(8000, 1, 32), {0x00, 0x00, 0x00, 0x80}, -32768},
        {"float 1.0", floatFormat(8000, 1), floatSamples({1.0f}), 32767},
        {"float 0.5", floatFormat(8000, 1), floatSamples({0.5f}), 16384},
        {"float 1.5 clamped", floatFormat(8000, 1), floatSamples({1.5f}), 32767},
        {"float -1.5 clamped", floatFormat(8000, 1), floatSamples({-1.5f}), -32768},
        {"float 1e30 clamped", floatFormat(8000, 1), floatSamples({1e30f}), 32767},
        {"float NaN", floatFormat(8000, 1), floatSamples({std::numeric_limits<float>::quiet_NaN()}), 0},
        {"float infinity", floatFormat(8000, 1), floatSamples({std::numeric_limits<float>::infinity()}), 32767},
        {"float -infinity", floatFormat(8000, 1), floatSamples({-std::numeric_limits<float>::infinity()}), -32767},
    };
    const WaveFormat to = pcmWaveFormat(8000, 1, 16);
    for (const Case& c : cases) {
        PcmConverter converter;
        // Twice the sample: at equal rates the second output frame is the first sample.
        const std::vector<int16_t> out = convert16(converter, c.format, to, repeated(c.sample, 2));
        // Has to stop the test on failure, because out[1] is read next.
        ASSERT_EQ(out.size(), 2u) << c.what;
        EXPECT_EQ(out[1], c.value) << c.what;
    }
}

TEST(PcmConverter, EightBitAndMonoTargets) {
    const WaveFormat from = pcmWaveFormat(8000, 2, 16);
    // The closing frame of zeros in the source is there to push the second frame out, as the
    // output lags by one.
    PcmConverter toMono;
    // (1001 + -2) / 2 = 499 toward zero; then (-1001 + 2) / 2 = -499.
    EXPECT_EQ(convert16(toMono, from, pcmWaveFormat(8000, 1, 16), int16Samples({1001, -2, -1001, 2, 0, 0})),
              (std::vector<int16_t>{0, 499, -499}));

    PcmConverter toEightBit;
    const WaveFormat eightBitStereo = pcmWaveFormat(8000, 2, 8);
    // The small values show the direction of rounding: -255 / 256 toward zero is 0 and gives 128,
    // where rounding down would give 127.
    const Bytes source = int16Samples({32767, -32768, 255, -255, 0, 0});
    // 3 frames of 2 one-byte samples. The target below is sized by this number, so a different
    // count must end the test before convert writes.
    ASSERT_EQ(toEightBit.prepare(from, eightBitStereo, static_cast<uint32_t>(source.size())), 6u);
    Bytes target(6);
    toEightBit.convert(source.data(), target.data());
    // x / 256 toward zero, + 128.
    EXPECT_EQ(target, (Bytes{128, 128, 255, 0, 128, 128}));
}

// Splitting a stream must not be heard. A converter that restarted its position or forgot its last
// frames at a block's edge would give other samples, or another number of them, than the single
// pass.
TEST(PcmConverter, ABlockAtATimeMatchesOneBlock) {
    struct Case {
        uint32_t from;
        uint32_t to;
    };
    for (const Case rates : {Case{44100, 48000}, Case{48000, 22050}, Case{96000, 48000}}) {
        const WaveFormat from = pcmWaveFormat(rates.from, 2, 16);
        const WaveFormat to = pcmWaveFormat(rates.to, 2, 16);
        std::vector<int16_t> samples;
        // A sine with the right channel at minus half the left, so that swapped or mixed channels
        // would show as well.
        for (int i = 0; i < 4410; ++i) {
            const auto v = static_cast<int16_t>(std::lround(20000 * std::sin(i * 0.0627)));
            samples.push_back(v);
            samples.push_back(static_cast<int16_t>(-v / 2));
        }
        const Bytes source = int16Samples(samples);
        PcmConverter whole;
        const std::vector<int16_t> expected = convert16(whole, from, to, source);

        // One converter for all the blocks, as its carried state is what is tested.
        PcmConverter pieces;
        std::vector<int16_t> joined;
        std::size_t at = 0;
        // Blocks of 1, 2, 3, ... frames, some too short to produce any output at a lower rate.
        for (std::size_t frames = 1; at < source.size(); ++frames) {
            // A 16-bit stereo frame is 4 bytes. The last block takes what is left: 93 blocks use
            // 4371 of the 4410 frames, so the 94th gets 39.
            const std::size_t n = std::min(frames * 4, source.size() - at);
            const Bytes block(source.begin() + static_cast<std::ptrdiff_t>(at),
                              source.begin() + static_cast<std::ptrdiff_t>(at + n));
            const std::vector<int16_t> part = convert16(pieces, from, to, block);
            joined.insert(joined.end(), part.begin(), part.end());
            at += n;
        }
        EXPECT_EQ(joined, expected) << rates.from << " to " << rates.to;
    }
}

TEST(PcmConverter, LayoutsOutsideTheSupportedSetAreRefused) {
    struct Case {
        const char* what;
        WaveFormat from;
        WaveFormat to;
    };
    WaveFormat adpcm = pcmWaveFormat(8000, 1, 4);
    adpcm.formatTag = waveFormatAdpcm;
    // Valid both as a source and as a target, so in each case the refusal comes from the other
    // side.
    const WaveFormat cd = pcmWaveFormat(44100, 2, 16);
    WaveFormat floatTarget = floatFormat(44100, 2);
    WaveFormat float16 = pcmWaveFormat(44100, 2, 16);
    // 16 bits and the float tag are each accepted elsewhere; it is the pair that must be refused.
    float16.formatTag = waveFormatIeeeFloat;
    const Case cases[] = {
        {"3 channels", pcmWaveFormat(44100, 3, 16), cd},
        {"6 channels of 24 bits", pcmWaveFormat(44100, 6, 24), cd},
        {"12-bit samples", pcmWaveFormat(44100, 2, 12), cd},
        {"16-bit floats", float16, cd},
        {"ADPCM source", adpcm, cd},
        {"24-bit target", cd, pcmWaveFormat(44100, 2, 24)},
        {"4-channel target", cd, pcmWaveFormat(44100, 4, 16)},
        {"float target", cd, floatTarget},
        {"source rate 0", pcmWaveFormat(0, 2, 16), cd},
        {"target rate 0", cd, pcmWaveFormat(0, 2, 16)},
    };
    for (const Case& c : cases) {
        PcmConverter converter;
        Bytes source(64, 1);
        // Filled with a value that is neither the source's 1 nor silence, so that a write by
        // convert after a refused prepare would show.
        Bytes target(64, 9);
        EXPECT_EQ(converter.prepare(c.from, c.to, 64), 0u) << c.what;
        EXPECT_EQ(converter.convert(source.data(), target.data()), 0u) << c.what;
        EXPECT_EQ(target, Bytes(64, 9)) << c.what;
    }
}

} // namespace
} // namespace zt::test
