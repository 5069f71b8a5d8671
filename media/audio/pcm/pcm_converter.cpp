/*
 * Converts blocks of PCM or float samples to 8- or 16-bit PCM at another rate and channel count.
 * prepare checks the formats and counts the output bytes, so that the caller can provide the
 * target; convert then writes them. Both go through walk, which makes the count and the output
 * agree. The phase and each side's last two values carry over from block to block, so joined
 * blocks sound continuous; each block needs its own prepare, as the count depends on the phase.
 */
#include "media/audio/pcm/pcm_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/audio/worker/audio_progress.h"
#include "media/media_texts.h"

namespace zt {

namespace {

int16_t int16At(const uint8_t* bytes) {
    // Built from bytes, low byte first, so the source needs no alignment: 00 80 gives -32768.
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

// A float sample on the 16-bit scale. NaN carries no signal, and an infinity is full scale;
// other values are kept beyond full scale for the interpolation, which clamps its result.
double floatSample(const uint8_t* bytes) {
    float value = 0;
    std::memcpy(&value, bytes, sizeof(value));
    if (std::isnan(value)) return 0;
    if (std::isinf(value)) value = value > 0 ? 1.0f : -1.0f;
    return std::nearbyint(static_cast<double>(value) * mediaTexts::floatSampleScale);
}

} // namespace

// Twice the Lagrange polynomial through the side's two previous values (t = 0 and 1) and the
// current one (t = 2), evaluated at t, rounded, halved toward zero and clamped to 16 bits.
int32_t PcmConverter::interpolate(double now, const Side& side, double t) {
    // At t = 1 this gives twice the previous value. With values 0, 100 and 200, t = 1.5 gives 150
    // + 150 + 0 = 300, halved to 150. The curve can overshoot its points, and six-channel sums can
    // exceed 16 bits, so the clamp is needed.
    const double twice = now * t * (t - 1) + 2 * side.previous * t * (2 - t) + side.beforePrevious * (t - 1) * (t - 2);
    const double halved = std::trunc(std::nearbyint(twice) / 2);
    return static_cast<int32_t>(std::clamp(halved, -32768.0, 32767.0));
}

namespace {

uint8_t toUnsigned8(int32_t value) {
    // Unsigned 8-bit sound is silent at 128: -32768 gives 0, 0 gives 128 and 32767 gives 255.
    return static_cast<uint8_t>(value / 256 + 128);
}

void writeInt16(uint8_t*& out, int32_t value) {
    const auto bits = static_cast<uint16_t>(static_cast<int16_t>(value));
    *out++ = static_cast<uint8_t>(bits);
    *out++ = static_cast<uint8_t>(bits >> 8);
}

} // namespace

bool PcmConverter::supported() const {
    // Six channels are taken only as 16-bit integers, and floats only as 32 bits. The test also
    // rules out the zero widths, channels and rates that later divisions could not take.
    const bool sourceOk =
        (sourceChannels_ == 1 || sourceChannels_ == 2)
            ? (sourceFloat_ ? sourceBits_ == 32
                            : sourceBits_ == 8 || sourceBits_ == 16 || sourceBits_ == 24 || sourceBits_ == 32)
            : sourceChannels_ == 6 && sourceBits_ == 16 && !sourceFloat_;
    const bool targetOk = (targetChannels_ == 1 || targetChannels_ == 2) && (targetBits_ == 8 || targetBits_ == 16);
    return sourceOk && targetOk && sourceRate_ > 0 && targetRate_ > 0;
}

uint32_t PcmConverter::sourceFrames() const {
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo make 2 frames. Valid only
    // once supported() has accepted the format.
    return sourceBytes_ / (sourceBits_ / 8) / sourceChannels_;
}

template <typename Frame, typename Output, typename FrameEnd>
int64_t PcmConverter::walk(Frame frame, Output output, FrameEnd frameEnd) const {
    // Time is counted in whole numbers, so no rounding builds up: a source frame lasts targetRate_
    // units and an output frame sourceRate_. Going from 22050 to 44100 Hz, the first frame ends at
    // 44100 and outputs fall at 0 and 22050, which are t = 1 and t = 1.5.
    const uint32_t frames = sourceFrames();
    int64_t phase = phase_;
    for (uint32_t i = 0; i < frames; ++i) {
        reportAudioProgress(0);
        frame(i);
        const int64_t end = int64_t{i + 1} * targetRate_;
        for (; phase < end; phase += sourceRate_) output(2 + static_cast<double>(phase - end) / targetRate_);
        frameEnd();
    }
    // What is left over starts the next block. At rates 3 to 2, a block of one frame outputs at 0,
    // steps to 3 and returns 3 - 2 = 1.
    return phase - int64_t{frames} * targetRate_;
}

uint32_t PcmConverter::prepare(const WaveFormat& source, const WaveFormat& target, uint32_t byteCount) {
    sourceRate_ = source.samplesPerSec;
    sourceChannels_ = source.channels;
    sourceBits_ = source.bitsPerSample;
    sourceFloat_ = source.formatTag == waveFormatIeeeFloat;
    sourceBytes_ = byteCount;
    targetRate_ = target.samplesPerSec;
    targetChannels_ = target.channels;
    targetBits_ = target.bitsPerSample;
    targetBytes_ = 0;
    prepared_ = false;
    const bool integerSource = source.formatTag == waveFormatPcm || sourceFloat_;
    if (!integerSource || target.formatTag != waveFormatPcm || !supported()) return 0;
    // What the block would make at most, so that neither the count nor the phase can overflow.
    const double bytesPerFrame = targetChannels_ * (targetBits_ / 8.0);
    const double most = (sourceFrames() * (static_cast<double>(targetRate_) / sourceRate_) + 2) * bytesPerFrame;
    // The extra frame covers the last step of the phase beyond the block's end, keeping it within
    // 64 signed bits.
    if (most > UINT32_MAX || static_cast<double>(sourceFrames() + 1) * std::max(sourceRate_, targetRate_) > 0x1p62)
        return 0;
    uint64_t outputFrames = 0;
    // A dry run from the current phase, which it leaves unchanged for convert.
    walk([](uint32_t) {}, [&](double) { ++outputFrames; }, [] {});
    prepared_ = true;
    targetBytes_ = static_cast<uint32_t>(outputFrames * static_cast<uint32_t>(bytesPerFrame));
    return targetBytes_;
}

void PcmConverter::readFrame(const uint8_t* source, uint32_t i, double& left, double& right) const {
    const uint32_t sampleBytes = sourceBits_ / 8;
    const uint8_t* at = source + static_cast<std::size_t>(i) * sourceChannels_ * sampleBytes;
    auto sample = [&](uint32_t channel) -> double {
        const uint8_t* s = at + channel * sampleBytes;
        switch (sourceBits_) {
        case 8:
            // Centres the unsigned byte and scales it to 16 bits: 0 gives -32768 and 255 gives
            // 32512.
            return (s[0] - 128) * 256;
        case 16:
            return int16At(s);
        case 24:
            // Skips the lowest byte and keeps the upper 16 bits.
            return int16At(s + 1);
        default:
            // 32 bits: floats carry their own scale; integers keep their upper 16 bits.
            return sourceFloat_ ? floatSample(s) : int16At(s + 2);
        }
    };
    if (sourceChannels_ == 6) {
        // Channels 1 and 5 go to both sides. The sums are not scaled down; they may pass 16 bits
        // here and are clamped after interpolation.
        left = sample(0) + sample(1) + sample(3) + sample(5);
        right = sample(1) + sample(2) + sample(4) + sample(5);
    } else {
        left = sample(0);
        right = sourceChannels_ == 2 ? sample(1) : left;
    }
}

uint32_t PcmConverter::convert(const uint8_t* source, uint8_t* target) {
    if (!prepared_) return 0;
    for (Side* side : {&left_, &right_}) {
        side->previous = std::nearbyint(side->previous);
        side->beforePrevious = std::nearbyint(side->beforePrevious);
    }
    uint8_t* out = target;
    double g = 0;
    double f = 0;
    // The current frame stays in g and f while its outputs are made, and joins the history only
    // afterwards, so interpolation runs between the previous frame and this one.
    phase_ = walk([&](uint32_t i) { readFrame(source, i, g, f); },
                  [&](double t) {
                      const int32_t left = interpolate(g, left_, t);
                      // A mono source has equal sides, so the second interpolation is spared.
                      const int32_t right = sourceChannels_ >= 2 ? interpolate(f, right_, t) : left;
                      if (targetChannels_ == 1) {
                          // The mean is cut toward zero: 100 and 51 give 75.
                          const int32_t w = (left + right) / 2;
                          if (targetBits_ == 8)
                              *out++ = toUnsigned8(w);
                          else
                              writeInt16(out, w);
                      } else if (targetBits_ == 8) {
                          *out++ = toUnsigned8(left);
                          *out++ = toUnsigned8(right);
                      } else {
                          writeInt16(out, left);
                          writeInt16(out, right);
                      }
                  },
                  [&] {
                      left_.push(g);
                      right_.push(f);
                  });
    return sourceFrames();
}

} // namespace zt
