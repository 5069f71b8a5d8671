/*
 * Turns integer PCM into floats in one of two ways. Mono and stereo go sample by sample through
 * convertSamples, while wider formats go through downmix, which forms weighted left and right
 * sums. The constructor works out the weights once from the speaker layout, and convert, which
 * changes no member, picks the path by channel count and sample width.
 */
#include "host/dsound/mixing/channel_mix.h"

#include "host/dsound/dsound_constants.h"

namespace host::dsound {

namespace {

enum Speaker : uint8_t { FL, FR, FC, LFE, BL, BR, BC, SL, SR };

// The speakers of 3 to 8 channels, in the order channel_mix.h gives.
constexpr Speaker layouts[][8] = {
    {FL, FR, FC},
    {FL, FR, BL, BR},
    {FL, FR, FC, BL, BR},
    {FL, FR, FC, LFE, BL, BR},
    {FL, FR, FC, LFE, BC, SL, SR},
    {FL, FR, FC, LFE, BL, BR, SL, SR},
};

// A speaker's weight on the left side; the right side mirrors it.
float leftLevel(Speaker s) {
    switch (s) {
    case FL:
        return 1.0f;
    case FC:
        return downmixCentreLevel;
    case LFE:
        return downmixLfeLevel;
    case BL:
    case SL:
        return downmixSurroundLevel;
    case BC:
        return downmixBackCentreLevel;
    // Right-hand speakers add nothing to the left side.
    default:
        return 0.0f;
    }
}

Speaker mirrored(Speaker s) {
    switch (s) {
    case FL:
        return FR;
    case FR:
        return FL;
    case BL:
        return BR;
    case BR:
        return BL;
    case SL:
        return SR;
    case SR:
        return SL;
    // Centre and LFE speakers mirror to themselves, so they get equal weights on both sides.
    default:
        return s;
    }
}

// 8-bit samples are unsigned around 128, 16-bit ones signed.
inline float toFloat(uint8_t s) {
    // 0 becomes -1, 128 becomes 0 and 255 becomes about 0.992.
    return (static_cast<float>(s) - 128.0f) * (1.0f / 128.0f);
}
inline float toFloat(int16_t s) {
    return static_cast<float>(s) * (1.0f / 32768.0f);
}

// Mono and stereo keep their samples as they are. Blocks of a fixed size let the compiler use
// vector instructions at the optimisation level of release builds.
template <typename Sample> void convertSamples(const Sample* in, std::size_t count, float* out) {
    constexpr std::size_t block = 16;
    std::size_t i = 0;
    for (; i + block <= count; i += block)
        for (std::size_t j = 0; j < block; ++j) out[i + j] = toFloat(in[i + j]);
    // The samples after the last whole block: of 35, two blocks take 32 and this loop the other 3.
    for (; i < count; ++i) out[i] = toFloat(in[i]);
}

template <typename Sample>
void downmix(const Sample* in, uint32_t frames, uint32_t channels, const float* left, const float* right, float* out) {
    for (uint32_t f = 0; f < frames; ++f, in += channels) {
        float l = 0, r = 0;
        for (uint32_t c = 0; c < channels; ++c) {
            const float s = toFloat(in[c]);
            l += left[c] * s;
            r += right[c] * s;
        }
        out[2 * f] = l;
        out[2 * f + 1] = r;
    }
}

} // namespace

ChannelMix::ChannelMix(uint32_t channels, uint32_t bitsPerSample)
    : channels_(channels)
    , bits_(bitsPerSample)
    , outputChannels_(channels == 1 ? 1 : 2) {
    if (channels <= 2) return;
    // The table starts at three channels, so six channels read row 3. More than eight would index
    // past its end.
    const Speaker* speakers = layouts[channels - 3];
    float leftSum = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        left_[c] = leftLevel(speakers[c]);
        right_[c] = leftLevel(mirrored(speakers[c]));
        leftSum += left_[c];
    }
    // Scales the weights to a sum of 1, so that full scale on every channel at once still stays
    // within +-1. One sum serves both sides because the layouts are symmetric. Four channels with
    // a surround level s give the front speaker 1 / (1 + s) and the back one s / (1 + s).
    for (uint32_t c = 0; c < channels; ++c) {
        left_[c] /= leftSum;
        right_[c] /= leftSum;
    }
}

void ChannelMix::convert(const void* pcm, uint32_t frames, float* out) const {
    const auto* bytes = static_cast<const uint8_t*>(pcm);
    const auto* words = static_cast<const int16_t*>(pcm);
    if (channels_ <= 2) {
        // Counts samples, not frames, and widens before multiplying so that the product cannot
        // wrap at 32 bits.
        const std::size_t count = static_cast<std::size_t>(frames) * channels_;
        if (bits_ == 16)
            convertSamples(words, count, out);
        else
            convertSamples(bytes, count, out);
    } else if (bits_ == 16) {
        downmix(words, frames, channels_, left_, right_, out);
    } else {
        downmix(bytes, frames, channels_, left_, right_, out);
    }
}

} // namespace host::dsound
