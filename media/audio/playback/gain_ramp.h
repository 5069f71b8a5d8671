#pragma once
// The sample rule of the fade ramps: one sample scaled by the current gain, rounded to nearest
// with ties to even. 8-bit samples are unsigned around 128 and are scaled on each side of it,
// so that silence stays 128 at every gain.
#include <cstdint>

namespace zt {

uint8_t scaleSample8(uint8_t sample, float gain);
int16_t scaleSample16(int16_t sample, float gain);

// The time in ms until queuedBytes of output have been heard, plus a margin of 20 ms; a time
// that rounds to 0 or less is taken as unknown and given 2000 ms more.
int32_t drainTimeMs(int64_t queuedBytes, uint32_t bytesPerSecond);

} // namespace zt
