/*
 * Rounds in double precision: 8-bit 131 at gain 0.5 is 3 above silence, 1.5 rounds to 2, giving
 * 130, and 125 mirrors it to 126.
 */
#include "media/audio/playback/gain_ramp.h"

#include <cmath>

#include "media/media_texts.h"

namespace zt {

namespace {

constexpr int32_t silence8 = 128;

// The default rounding mode rounds ties to even.
int32_t roundScaled(int32_t value, float gain) {
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(value) * static_cast<double>(gain)));
}

} // namespace

uint8_t scaleSample8(uint8_t sample, float gain) {
    if (sample > silence8) return static_cast<uint8_t>(silence8 + roundScaled(sample - silence8, gain));
    return static_cast<uint8_t>(silence8 - roundScaled(silence8 - sample, gain));
}

int16_t scaleSample16(int16_t sample, float gain) {
    return static_cast<int16_t>(roundScaled(sample, gain));
}

int32_t drainTimeMs(int64_t queuedBytes, uint32_t bytesPerSecond) {
    // 17640 bytes at 176400 bytes per second are 100 ms, returned as 120; an empty queue gives 0
    // and so returns 2020.
    double ms = std::nearbyint(static_cast<double>(queuedBytes) / bytesPerSecond * 1000.0);
    if (ms <= 0) ms += mediaTexts::unknownDrainMs;
    return static_cast<int32_t>(ms) + mediaTexts::drainMarginMs;
}

} // namespace zt
