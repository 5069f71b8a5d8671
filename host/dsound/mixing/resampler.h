#pragma once
// Brings one buffer's frames to the device rate. The position advances by sourceRate / deviceRate
// of a frame per output, kept exactly as a whole frame and a fraction in units of
// 1 / (deviceRate / gcd), so a buffer never drifts; each output interpolates four source frames
// around it (cubic Lagrange). Rates that are whole multiples of the device rate take one frame
// per output and read nothing ahead. The frames still needed by later outputs are carried from
// one pull to the next, so every source frame is read from the buffer exactly once.
#include <cstdint>
#include <vector>

namespace host::dsound {

class Resampler {
public:
    // A new run: the next input frame is the first output's position; the frame before it is silent.
    void start(uint32_t sourceRate, uint32_t channels);

    // Source frames the next `frames` outputs need beyond those already given.
    uint32_t framesNeeded(uint32_t frames) const;
    // Room for the next `count` source frames (channels floats each), to be filled before mix.
    float* input(uint32_t count);
    // Adds gain x the next `frames` outputs to an interleaved stereo mix (a mono source on both
    // sides) and keeps what later outputs still need.
    void mix(float* stereoMix, uint32_t frames, float gain);

private:
    uint32_t channels_ = 1;
    // The position advances by intStep_ frames and fracStep_ / phases_ of a frame per output.
    uint32_t phases_ = 1;
    uint32_t intStep_ = 1;
    uint32_t fracStep_ = 0;
    uint32_t frac_ = 0;
    // Frames read before and after the position: 1 and 2 when interpolating, else 0 and 0.
    uint32_t behind_ = 0;
    uint32_t ahead_ = 0;
    // Frames held at the start of history_, the first being the position's frame minus behind_.
    uint32_t held_ = 0;
    std::vector<float> history_;
    // Four weights per phase, when there are few enough phases.
    std::vector<float> weights_;
};

} // namespace host::dsound
