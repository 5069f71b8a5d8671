#pragma once
// What the FFmpeg audio tests share: the level of the tone the clips hold, and the level of each
// side of interleaved 16-bit stereo.
#include <cmath>
#include <cstdint>

#include "foundation/core/types.h"
#include "tests/media/audio/decoders/decoder_fixtures.h"

namespace zt::test {

// The clips' tone is a sine at half of full scale: its root mean square on the 16-bit scale.
inline const double toneLevel = 16384 / std::sqrt(2.0);

// The root mean square of each side. The lossy codecs keep the level of a tone even where they
// overshoot its peaks.
struct StereoLevels {
    double left = 0;
    double right = 0;
};

inline StereoLevels stereoLevels(const Bytes& pcm) {
    double left = 0;
    double right = 0;
    const std::size_t frames = pcm.size() / 4;
    for (std::size_t i = 0; i < frames; ++i) {
        const double l = sampleAt(pcm, 2 * i);
        const double r = sampleAt(pcm, 2 * i + 1);
        left += l * l;
        right += r * r;
    }
    if (frames == 0) return {};
    return {std::sqrt(left / frames), std::sqrt(right / frames)};
}

} // namespace zt::test
