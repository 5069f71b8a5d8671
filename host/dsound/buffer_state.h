#pragma once
// What a secondary buffer shares with the mixer: the ring of PCM frames, whether it plays, its
// volume, and the two cursors. The mixer reads the ring only as it pulls, copying the frames of
// one pull under the lock, so that whatever the caller wrote at or after the write cursor before
// that pull is what is heard. The play cursor is where the device is now in the buffer: the
// position of the output frame being heard, counted from the device frame where the buffer's
// current run entered the mix.
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/dsound/mixing/channel_mix.h"
#include "host/dsound/mixing/resampler.h"
#include "host/kernel/wave_format.h"

namespace host::dsound {

class BufferState {
public:
    // The format is checked by the caller; the ring starts silent. Throws std::bad_alloc.
    BufferState(const WAVEFORMATEX& format, uint32_t bytes);
    BufferState(const BufferState&) = delete;
    BufferState& operator=(const BufferState&) = delete;

    uint8_t* ring() { return ring_.data(); }
    uint32_t bytes() const { return static_cast<uint32_t>(ring_.size()); }
    uint32_t blockAlign() const { return blockAlign_; }

    // heardFrame is the device frame the output device plays now (AudioDevice::framesHeard).
    void play();
    // Both cursors stand at the play cursor; a later play continues from there.
    void stop(uint64_t heardFrame);
    // Sets both cursors, rounded down to a whole frame.
    void setPosition(uint32_t offset);
    void cursors(uint64_t heardFrame, uint32_t* play, uint32_t* write);
    uint32_t writeCursor();
    void setVolume(int32_t volume);
    int32_t volume();

    // On the mixer's thread: adds this buffer's part of `frames` device frames, the first of
    // which is device frame `deviceFrame`, to an interleaved stereo mix.
    void mixInto(float* stereoMix, uint32_t frames, uint64_t deviceFrame);

private:
    uint64_t playFrameLocked(uint64_t heardFrame) const;
    uint32_t byteOffset(uint64_t frame) const { return static_cast<uint32_t>(frame % frames_) * blockAlign_; }

    const uint32_t rate_;
    const uint32_t blockAlign_;
    const uint32_t frames_;
    std::vector<uint8_t> ring_;

    std::mutex lock_;
    bool playing_ = false;
    // A run starts at the next pull: the resampler begins afresh at the read frame.
    bool runPending_ = true;
    // Once the run's first pull is done: the device frame it began at and its first source frame.
    bool anchored_ = false;
    uint64_t anchorDevice_ = 0;
    uint64_t anchorSource_ = 0;
    // The next frame the mixer reads, counted on from where the run started; the write cursor.
    uint64_t readFrame_ = 0;
    int32_t volume_ = 0;
    float gain_ = 1.0f;

    // The mixer thread's own: conversion, the resampler and the PCM of the current pull, held as
    // 16-bit words so that 16-bit samples are read as what they are.
    const ChannelMix channelMix_;
    Resampler resampler_;
    std::vector<int16_t> pulled_;
};

} // namespace host::dsound
