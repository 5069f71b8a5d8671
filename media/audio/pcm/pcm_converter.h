#pragma once
// Converts blocks of PCM between two formats (rate, channel count, sample size) by three-point
// Lagrange interpolation. The last two frames of a block and the phase of the next output frame
// are kept, so that consecutive blocks join without clicks; at equal rates the output runs one
// frame behind the input.
//
// Sources: 1 or 2 channels of 8-bit (unsigned), 16-, 24- or 32-bit integers or 32-bit floats
// (tag 3), or 6 channels of 16 bits. Targets: 1 or 2 channels of 8 or 16 bits.
#include <cstdint>

#include "media/audio/format/wave_format.h"

namespace zt {

class PcmConverter {
public:
    // Takes both formats and the source byte count, and counts the bytes that convert will write,
    // without writing anything. 0 for a layout outside the supported set: the caller must refuse
    // it, as convert would make nothing of it.
    uint32_t prepare(const WaveFormat& source, const WaveFormat& target, uint32_t byteCount);
    // Converts the prepared byte count of source into target, which must have room for what
    // prepare counted. Returns the source frames used.
    uint32_t convert(const uint8_t* source, uint8_t* target);

private:
    // The history of one side: the values of the last two source frames.
    struct Side {
        double previous = 0;
        double beforePrevious = 0;
        void push(double value) {
            beforePrevious = previous;
            previous = value;
        }
    };

    static int32_t interpolate(double now, const Side& side, double t);

    bool supported() const;
    uint32_t sourceFrames() const;
    // Reads frame i of the source as left and right values on the 16-bit scale.
    void readFrame(const uint8_t* source, uint32_t i, double& left, double& right) const;
    // Walks the block's source frames from the stored phase: for each, frame(i), then output(t)
    // for every output frame that falls before its end, then frameEnd(). Returns the phase for
    // the next block.
    template <typename Frame, typename Output, typename FrameEnd>
    int64_t walk(Frame frame, Output output, FrameEnd frameEnd) const;

    uint32_t sourceRate_ = 0;
    uint32_t sourceChannels_ = 0;
    uint32_t sourceBits_ = 0;
    bool sourceFloat_ = false;
    uint32_t sourceBytes_ = 0;
    uint32_t targetRate_ = 0;
    uint32_t targetChannels_ = 0;
    uint32_t targetBits_ = 0;
    uint32_t targetBytes_ = 0;
    // prepare accepted the layout.
    bool prepared_ = false;
    Side left_;
    Side right_;
    // The source position of the next output frame, from the start of the next block, in
    // 1 / target rate: kept exact, so that a stream cut into blocks anywhere converts as one.
    int64_t phase_ = 0;
};

} // namespace zt
