#include "host/dsound/mixing/resampler.h"

#include <cstring>
#include <numeric>

#include "host/dsound/dsound_constants.h"

namespace host::dsound {

namespace {

// The weights of the frames at -1, 0, 1 and 2 for a point t (0 <= t < 1) past frame 0.
inline void lagrangeWeights(float t, float* w) {
    const float a = t + 1.0f, c = t - 1.0f, d = t - 2.0f;
    const float tc = t * c, ad = a * d;
    w[0] = -tc * d * (1.0f / 6.0f);
    w[1] = ad * c * 0.5f;
    w[2] = -ad * t * 0.5f;
    w[3] = tc * a * (1.0f / 6.0f);
}

struct Steps {
    uint32_t phases, intStep, fracStep;
};

// One output per source frame (or per whole number of them): no interpolation.
template <uint32_t C> uint32_t mixExact(const float* h, float* out, uint32_t frames, uint32_t step, float gain) {
    uint32_t base = 0;
    for (uint32_t k = 0; k < frames; ++k, base += step) {
        const float* x = h + base * C;
        out[2 * k] += gain * x[0];
        out[2 * k + 1] += gain * x[C - 1];
    }
    return base;
}

// Interpolated outputs; h points at the frame before the first output's position. Answers the
// position's frame after the last output, counted from h + 1 frame.
template <uint32_t C, bool table>
uint32_t mixInterpolated(const float* h, float* out, uint32_t frames, const Steps& s, uint32_t& frac,
                         const float* weights, float gain) {
    uint32_t base = 0;
    uint32_t f = frac;
    const float phaseScale = 1.0f / static_cast<float>(s.phases);
    for (uint32_t k = 0; k < frames; ++k) {
        float computed[4];
        const float* w = computed;
        if constexpr (table)
            w = weights + 4 * f;
        else
            lagrangeWeights(static_cast<float>(f) * phaseScale, computed);
        const float* x = h + base * C;
        // Written per side, so that the two sides of a stereo frame share vector instructions.
        float side[2];
        for (uint32_t c = 0; c < 2; ++c) {
            const uint32_t from = C == 1 ? 0 : c;
            side[c] = w[0] * x[from] + w[1] * x[C + from] + w[2] * x[2 * C + from] + w[3] * x[3 * C + from];
        }
        out[2 * k] += gain * side[0];
        out[2 * k + 1] += gain * side[1];
        // Without a branch: the carry follows no pattern a predictor learns.
        f += s.fracStep;
        const uint32_t carry = f >= s.phases ? 1 : 0;
        f -= carry * s.phases;
        base += s.intStep + carry;
    }
    frac = f;
    return base;
}

} // namespace

void Resampler::start(uint32_t sourceRate, uint32_t channels) {
    channels_ = channels;
    const uint32_t common = std::gcd(sourceRate, deviceRate);
    phases_ = deviceRate / common;
    const uint32_t step = sourceRate / common;
    intStep_ = step / phases_;
    fracStep_ = step % phases_;
    frac_ = 0;
    const bool exact = phases_ == 1;
    behind_ = exact ? 0 : 1;
    ahead_ = exact ? 0 : 2;
    held_ = behind_;
    history_.assign(static_cast<std::size_t>(held_) * channels_, 0.0f);
    weights_.clear();
    if (!exact && phases_ <= maxWeightTablePhases) {
        weights_.resize(4 * static_cast<std::size_t>(phases_));
        for (uint32_t p = 0; p < phases_; ++p)
            lagrangeWeights(static_cast<float>(p) / static_cast<float>(phases_), &weights_[4 * p]);
    }
}

uint32_t Resampler::framesNeeded(uint32_t frames) const {
    if (frames == 0) return 0;
    uint64_t end;
    if (behind_ == 0) {
        // Every frame up to the next position is taken, the ones a decimating step passes over too.
        end = static_cast<uint64_t>(frames) * intStep_;
    } else {
        const uint64_t last = static_cast<uint64_t>(frames - 1);
        end = behind_ + last * intStep_ + (frac_ + last * fracStep_) / phases_ + ahead_ + 1;
    }
    return end > held_ ? static_cast<uint32_t>(end - held_) : 0;
}

float* Resampler::input(uint32_t count) {
    const std::size_t at = static_cast<std::size_t>(held_) * channels_;
    const std::size_t end = at + static_cast<std::size_t>(count) * channels_;
    // Only grows: the frames past held_ are written before they are read.
    if (history_.size() < end) history_.resize(end);
    held_ += count;
    return history_.data() + at;
}

void Resampler::mix(float* stereoMix, uint32_t frames, float gain) {
    const float* h = history_.data();
    uint32_t next; // the position's frame after the last output, as a history index
    if (behind_ == 0) {
        next = channels_ == 1 ? mixExact<1>(h, stereoMix, frames, intStep_, gain)
                              : mixExact<2>(h, stereoMix, frames, intStep_, gain);
    } else {
        const Steps s{phases_, intStep_, fracStep_};
        const float* w = weights_.empty() ? nullptr : weights_.data();
        uint32_t offset;
        if (channels_ == 1)
            offset = w ? mixInterpolated<1, true>(h, stereoMix, frames, s, frac_, w, gain)
                       : mixInterpolated<1, false>(h, stereoMix, frames, s, frac_, w, gain);
        else
            offset = w ? mixInterpolated<2, true>(h, stereoMix, frames, s, frac_, w, gain)
                       : mixInterpolated<2, false>(h, stereoMix, frames, s, frac_, w, gain);
        next = offset + behind_;
    }
    // Keep the frames from behind_ before the next position on.
    const uint32_t drop = next - behind_;
    held_ -= drop;
    std::memmove(history_.data(), history_.data() + static_cast<std::size_t>(drop) * channels_,
                 static_cast<std::size_t>(held_) * channels_ * sizeof(float));
}

} // namespace host::dsound
