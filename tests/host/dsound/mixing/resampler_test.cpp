#include "host/dsound/mixing/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "tests/host/dsound/recorded_sound.h"

namespace host::dsound::test {
namespace {

constexpr double pi = 3.14159265358979323846;

// A 1 kHz tone at `rate`: a sine on the left (or only) channel and a cosine on the right.
int16_t tone(uint32_t frame, uint32_t channel, uint32_t rate) {
    const double phase = 2 * pi * 1000.0 * frame / rate + (channel ? pi / 2 : 0);
    return static_cast<int16_t>(std::lround(16000 * std::sin(phase)));
}

std::vector<int16_t> toneFrames(uint32_t rate, uint16_t channels, uint32_t frames) {
    std::vector<int16_t> samples;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c) samples.push_back(tone(f, c, rate));
    return samples;
}

// libswresample's conversion of interleaved 16-bit frames at `rate` to 48 kHz, same channels.
std::vector<int16_t> referenceConversion(const std::vector<int16_t>& in, uint32_t rate, int channels) {
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    SwrContext* swr = nullptr;
    EXPECT_EQ(swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, 48000, &layout, AV_SAMPLE_FMT_S16,
                                  static_cast<int>(rate), 0, nullptr),
              0);
    EXPECT_EQ(swr_init(swr), 0);
    const int inFrames = static_cast<int>(in.size() / channels);
    const int capacity = swr_get_out_samples(swr, inFrames);
    std::vector<int16_t> out(static_cast<std::size_t>(capacity) * channels);
    const uint8_t* inData[] = {reinterpret_cast<const uint8_t*>(in.data())};
    uint8_t* outData[] = {reinterpret_cast<uint8_t*>(out.data())};
    const int converted = swr_convert(swr, outData, capacity, inData, inFrames);
    swr_free(&swr);
    out.resize(static_cast<std::size_t>(std::max(converted, 0)) * channels);
    return out;
}

using Conversion = RecordedSound;

TEST_F(Conversion, AToneMatchesLibswresample) {
    struct Case {
        uint32_t rate;
        uint16_t channels;
        int maxError; // in 16-bit units
    };
    // Both sides stay within about 2 units of the exact tone at 44.1 kHz; the four-point error
    // grows with the tone's share of the rate, to about -52 dB for 1 kHz at 11 025 Hz.
    const Case cases[] = {
        {44100, 2, 3},
        {22050, 1, 5},
        // 48000 / gcd = 48000 phases: weights computed per frame rather than from a table.
        {44101, 2, 4},
        {32000, 1, 2},
        // A whole multiple of the device rate takes every other frame.
        {96000, 2, 1},
        {11025, 2, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::vector<int16_t> input = toneFrames(c.rate, c.channels, c.rate);
        IDirectSoundBuffer* buffer = makeBuffer(pcmFormat(c.rate, c.channels, 16), c.rate,
                                                [&](uint32_t f, uint32_t ch) { return input[f * c.channels + ch]; });
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        const std::vector<int16_t> ours = play(400);
        buffer->Stop();
        const std::vector<int16_t> reference = referenceConversion(input, c.rate, c.channels);
        // The first frame pulled is the buffer's first; compare past both converters' start.
        constexpr std::size_t first = 200, count = 15000;
        ASSERT_GE(reference.size(), (first + count) * c.channels);
        ASSERT_GE(ours.size(), (first + count) * 2);
        int worst = 0;
        for (std::size_t j = first; j < first + count; ++j)
            for (uint32_t ch = 0; ch < 2; ++ch) {
                const int expected = reference[j * c.channels + (c.channels == 1 ? 0 : ch)];
                worst = std::max(worst, std::abs(ours[j * 2 + ch] - expected));
            }
        EXPECT_LE(worst, c.maxError);
    }
}

// What a buffer plays, from its first frame on, through a device pulling `period` frames at a time.
std::vector<int16_t> playedThrough(uint32_t period, const std::vector<int16_t>& input) {
    RecordingAudioBackend device(period, 1);
    useAudioBackend(&device);
    IDirectSound8* sound = nullptr;
    EXPECT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), DS_OK);
    WAVEFORMATEX format = pcmFormat(44100, 2, 16);
    DSBUFFERDESC description{sizeof(DSBUFFERDESC), streamFlags, 44100 * 4, 0, &format, GUID_NULL};
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(sound->CreateSoundBuffer(&description, &buffer, nullptr), DS_OK);
    writeFrames(buffer, format, 44100 * 4, 0, 44100, [&](uint32_t f, uint32_t c) { return input[f * 2 + c]; });
    EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    device.advance(1500);
    buffer->Release();
    sound->Release();
    useAudioBackend(nullptr);
    std::vector<int16_t> out = device.output();
    out.erase(out.begin(), out.begin() + period * 2);
    return out;
}

TEST(ConversionAcrossPulls, TheOutputDoesNotDependOnHowTheDevicePulls) {
    // 1.5 s of a 1 s buffer: the loop point is crossed too.
    const std::vector<int16_t> input = toneFrames(44100, 2, 44100);
    const std::vector<int16_t> tens = playedThrough(480, input);
    const std::vector<int16_t> odd = playedThrough(137, input);
    const std::size_t n = 72000 * 2;
    ASSERT_GE(tens.size(), n);
    ASSERT_GE(odd.size(), n);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(tens[i], odd[i]) << i;
}

TEST(ResamplerSteps, InputFollowsThePositionExactly) {
    // 44.1 kHz: 441 frames per 480 outputs; the first pull reads two frames ahead as well.
    Resampler r;
    r.start(44100, 1);
    uint64_t read = 0;
    for (int pull = 0; pull < 100; ++pull) {
        const uint32_t n = r.framesNeeded(480);
        std::fill_n(r.input(n), n, 0.0f);
        read += n;
        std::vector<float> mix(960);
        r.mix(mix.data(), 480, 1.0f);
        ASSERT_EQ(read, 441u * (pull + 1) + 2) << pull;
    }
    // A whole multiple passes over the frames between those it takes.
    r.start(192000, 2);
    EXPECT_EQ(r.framesNeeded(480), 1920u);
    EXPECT_EQ(r.framesNeeded(0), 0u);
}

} // namespace
} // namespace host::dsound::test
