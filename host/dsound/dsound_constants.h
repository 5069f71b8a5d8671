#pragma once
// The values the sound service chooses for itself: the device format the mixer produces, the
// periods its backends pull, the buffer formats it accepts and the downmix levels.
#include <cstdint>

namespace host::dsound {

// Every buffer is mixed to 16-bit stereo at this rate.
constexpr uint32_t deviceRate = 48000;
constexpr uint32_t deviceChannels = 2;
constexpr uint32_t deviceFramesPerMs = deviceRate / 1000;

// Frames the SDL device asks for at a time (about 10.7 ms): short enough that a pull never reaches
// the 25 ms ahead of the write cursor where callers rewrite queued audio.
constexpr uint16_t sdlPeriodFrames = 512;
// The recording device pulls 10 ms at a time and keeps one period queued ahead of what it plays.
constexpr uint32_t recordingPeriodFrames = 480;
constexpr uint32_t recordingQueuedPeriods = 1;

// Formats a buffer may have.
constexpr uint32_t minBufferRate = 100;
constexpr uint32_t maxBufferRate = 192000;
constexpr uint32_t maxBufferChannels = 8;

// Downmix of more than two channels to stereo: centre and surround channels reach each side 3 dB
// down, a back centre reaches both sides 3 dB down again, the low-frequency channel is left out,
// and each side is then scaled so that its levels sum to 1 and a full-scale input cannot clip.
constexpr float downmixCentreLevel = 0.70710678f;
constexpr float downmixSurroundLevel = 0.70710678f;
constexpr float downmixBackCentreLevel = 0.5f;
constexpr float downmixLfeLevel = 0.0f;

// Positions with at most this many distinct fractions of a source frame get a table of
// interpolation weights; others compute the weights per frame.
constexpr uint32_t maxWeightTablePhases = 2048;

} // namespace host::dsound
