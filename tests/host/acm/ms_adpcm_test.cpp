/*
 * Checks reading an MS ADPCM format and decoding one block to 16-bit samples. Formats come from
 * adpcmFormat, either as built or with one or two fields changed, and the extension is passed as a
 * pointer just past the WAVEFORMATEX in the packed struct. The decoding tests first turn such a
 * format into an MsAdpcmFormat, which sets how many bytes the decoder writes. Expected samples are
 * worked out by hand from small blocks.
 */
#include "host/acm/ms_adpcm.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/host/acm/adpcm_format.h"

namespace host::test {
namespace {

using acm::MsAdpcmFormat;

bool reads(const AdpcmFormat& f) {
    MsAdpcmFormat out{};
    return acm::readMsAdpcmFormat(f.format, reinterpret_cast<const uint8_t*>(&f) + sizeof(WAVEFORMATEX), out);
}

// Decodes one block whose size must equal the format's block align. The checks here are EXPECTs
// because gtest's ASSERT macros need a function returning void.
std::vector<int16_t> decode(const AdpcmFormat& f, const std::vector<uint8_t>& block) {
    MsAdpcmFormat format{};
    EXPECT_TRUE(acm::readMsAdpcmFormat(f.format, reinterpret_cast<const uint8_t*>(&f) + sizeof(WAVEFORMATEX), format));
    EXPECT_EQ(block.size(), format.blockAlign);
    // The 0xAA fill makes output the decoder leaves unwritten show up as 0xAAAA, which is -21846,
    // instead of passing for silence.
    std::vector<uint8_t> bytes(format.decodedBlockBytes(), 0xAA);
    acm::decodeMsAdpcmBlock(format, block.data(), bytes.data());
    std::vector<int16_t> samples(bytes.size() / 2);
    // The decoded bytes are low byte first: 0x06, 0x01 gives 0x0106 = 262, and 0xF6, 0xFF gives
    // -10.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return samples;
}

TEST(MsAdpcmFormat, TheExtensionIsCheckedBeforeUse) {
    struct Case {
        const char* what;
        std::function<void(AdpcmFormat&)> change;
        bool accepted;
    };
    // Samples per block must match the block align exactly: mono 256 gives (256 - 7) x 2 + 2 =
    // 500, and stereo 14 gives just the 2 header samples.
    const Case cases[] = {
        {"mono as written", [](AdpcmFormat&) {}, true},
        {"stereo as written", [](AdpcmFormat& f) { f = adpcmFormat(2, 512); }, true},
        {"a block of headers alone", [](AdpcmFormat& f) { f = adpcmFormat(2, 14); }, true},
        {"more pairs than the extension holds", [](AdpcmFormat& f) { f.pairs = 9; }, true},
        {"another tag", [](AdpcmFormat& f) { f.format.wFormatTag = WAVE_FORMAT_PCM; }, false},
        {"no channels", [](AdpcmFormat& f) { f.format.nChannels = 0; }, false},
        {"three channels", [](AdpcmFormat& f) { f.format.nChannels = 3; }, false},
        {"no rate", [](AdpcmFormat& f) { f.format.nSamplesPerSec = 0; }, false},
        {"8 bits a sample", [](AdpcmFormat& f) { f.format.wBitsPerSample = 8; }, false},
        {"a short extension", [](AdpcmFormat& f) { f.format.cbSize = 30; }, false},
        {"a block smaller than its headers", [](AdpcmFormat& f) { f.format.nBlockAlign = 6; }, false},
        {"a stereo block smaller than its headers",
         [](AdpcmFormat& f) {
             // Each channel's header takes 7 bytes, so stereo needs 14 and 13 is one short.
             f.format.nChannels = 2;
             f.format.nBlockAlign = 13;
         },
         false},
        {"one sample more a block", [](AdpcmFormat& f) { ++f.samplesPerBlock; }, false},
        {"one sample less a block", [](AdpcmFormat& f) { --f.samplesPerBlock; }, false},
        {"six pairs", [](AdpcmFormat& f) { f.pairs = 6; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdpcmFormat f = adpcmFormat(1, 256);
        c.change(f);
        EXPECT_EQ(reads(f), c.accepted);
    }
    // A missing extension is refused even though the record's cbSize still says 32.
    MsAdpcmFormat out{};
    EXPECT_FALSE(acm::readMsAdpcmFormat(adpcmFormat(1, 256).format, nullptr, out));
}

// Changing the last pair shows that coefficients are taken from the extension and not from the
// standard table; pair 1 is left alone and must come through as it was.
TEST(MsAdpcmFormat, TheCoefficientsAreTheExtensions) {
    AdpcmFormat f = adpcmFormat(1, 256);
    f.coefficients[6][0] = -7;
    f.coefficients[6][1] = 1234;
    MsAdpcmFormat out{};
    ASSERT_TRUE(acm::readMsAdpcmFormat(f.format, reinterpret_cast<const uint8_t*>(&f) + sizeof(WAVEFORMATEX), out));
    EXPECT_EQ(out.samplesPerBlock, 500);
    EXPECT_EQ(out.decodedBlockBytes(), 1000u);
    EXPECT_EQ(out.coefficients[1][0], 512);
    EXPECT_EQ(out.coefficients[1][1], -256);
    EXPECT_EQ(out.coefficients[6][0], -7);
    EXPECT_EQ(out.coefficients[6][1], 1234);
}

// The 8 bytes are a 7-byte header and one data byte, giving 2 + 2 samples. The header stores the
// newer sample first, but the output starts with the older one.
TEST(MsAdpcmBlock, MonoStartsWithTheHeaderSamplesThenAdaptsItsStep) {
    // Predictor 1 (512, -256), step 16, newer sample 100, older sample 50; then 0x7F.
    const std::vector<uint8_t> block{1, 16, 0, 100, 0, 50, 0, 0x7F};
    // 7: (100 x 512 - 50 x 256) / 256 = 150, + 7 x 16 = 262, step 16 x 614 / 256 = 38.
    // F (-1): (262 x 512 - 100 x 256) / 256 = 424, - 38 = 386.
    EXPECT_EQ(decode(adpcmFormat(1, 8), block), (std::vector<int16_t>{50, 100, 262, 386}));
}

// The stereo header interleaves field by field: both predictors, both steps, both newer samples,
// both older ones. The 15th byte holds one nibble for each channel, hence three samples a channel.
TEST(MsAdpcmBlock, StereoInterleavesTheChannelsHighNibbleLeft) {
    // Predictors 0 (256, 0) and 2 (0, 0); steps 16 and 32; newer samples 10 and -10; older 1 and -1.
    const std::vector<uint8_t> block{0, 2, 16, 0, 32, 0, 10, 0, 0xF6, 0xFF, 1, 0, 0xFF, 0xFF, 0x12};
    // Left nibble 1: 10 + 16 = 26. Right nibble 2: 0 + 2 x 32 = 64.
    EXPECT_EQ(decode(adpcmFormat(2, 15), block), (std::vector<int16_t>{1, -1, 10, -10, 26, 64}));
}

TEST(MsAdpcmBlock, APredictorBeyondTheKnownPairsDecodesAsSilence) {
    std::vector<uint8_t> block(256, 0x77);
    // Valid predictors are 0 to 6, so 7 is the first one refused. The 0x77 filling would otherwise
    // give header samples of 0x7777.
    block[0] = 7;
    const std::vector<int16_t> samples = decode(adpcmFormat(1, 256), block);
    EXPECT_EQ(samples, std::vector<int16_t>(500, 0));
    // In stereo, either channel's predictor silences the block.
    std::vector<uint8_t> stereo(256, 0x77);
    stereo[0] = 0;
    stereo[1] = 200;
    EXPECT_EQ(decode(adpcmFormat(2, 256), stereo), std::vector<int16_t>(2 * 244, 0));
}

TEST(MsAdpcmBlock, HostileCoefficientsAndStepsSaturate) {
    // Coefficients of the largest size, a step from the header past what adaptation would
    // reach, the largest nibble over and over: every sample stays at full scale.
    AdpcmFormat f = adpcmFormat(1, 64);
    f.coefficients[3][0] = -32768;
    f.coefficients[3][1] = -32768;
    std::vector<uint8_t> block(64, 0x77);
    block[0] = 3;
    // Step 0x7FFF = 32767, then both header samples 0x8000 = -32768. The first prediction sums two
    // products of 2^30 to 2^31, one more than a signed 32-bit integer holds; divided by 256 it is
    // 8388608, which clamps to 32767.
    block[1] = 0xFF;
    block[2] = 0x7F;
    block[3] = 0x00;
    block[4] = 0x80;
    block[5] = 0x00;
    block[6] = 0x80;
    const std::vector<int16_t> samples = decode(f, block);
    ASSERT_EQ(samples.size(), 116u);
    // Samples 0 and 1 are copied from the header, so the computed ones start at 2.
    for (std::size_t i = 2; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(samples[i] == 32767 || samples[i] == -32768);
    }
    // A negative step from the header adapts to the smallest one.
    const std::vector<uint8_t> negative{2, 0xF0, 0xFF, 0, 0, 0, 0, 0x11};
    // 1 x -16 = -16, then the step is 16: 1 x 16 = 16.
    EXPECT_EQ(decode(adpcmFormat(1, 8), negative), (std::vector<int16_t>{0, 0, -16, 16}));
}

} // namespace
} // namespace host::test
