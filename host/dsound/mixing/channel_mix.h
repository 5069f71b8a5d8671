#pragma once
// Turns a buffer's PCM frames (8-bit unsigned or 16-bit signed, 1 to 8 channels) into the floats
// the resampler reads: one channel for mono, which both sides play, and stereo for everything
// else, with more than two channels downmixed. Mapping before resampling is exact because both
// steps are linear, and it leaves at most two channels to interpolate.
#include <cstdint>

namespace host::dsound {

// Speaker order of a buffer without a channel mask, by channel count:
// 1 FC; 2 FL FR; 3 FL FR FC; 4 FL FR BL BR; 5 FL FR FC BL BR; 6 FL FR FC LFE BL BR;
// 7 FL FR FC LFE BC SL SR; 8 FL FR FC LFE BL BR SL SR.
class ChannelMix {
public:
    ChannelMix(uint32_t channels, uint32_t bitsPerSample);

    // 1 for mono sources, else 2.
    uint32_t outputChannels() const { return outputChannels_; }
    // Converts frames of PCM (16-bit samples, or bytes for 8-bit) to outputChannels() floats
    // each, full scale +-1.
    void convert(const void* pcm, uint32_t frames, float* out) const;

private:
    uint32_t channels_;
    uint32_t bits_;
    uint32_t outputChannels_;
    // Downmix weights of each source channel on the left and the right side (more than two channels).
    float left_[8] = {};
    float right_[8] = {};
};

} // namespace host::dsound
