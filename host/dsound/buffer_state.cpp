/*
 * Feeds one looping buffer into the mix and works out its cursors. Positions are running frame
 * counts, reduced to a place in the ring only when bytes are read or reported. Each run is
 * anchored at its first pull, which ties a device frame to a source frame, and the play cursor is
 * computed from that pair. Copying from the ring happens under the lock, conversion and resampling
 * after it.
 */
#include "host/dsound/buffer_state.h"

#include <algorithm>
#include <cstring>

#include "host/dsound/dsound_constants.h"
#include "host/dsound/mixing/volume.h"

namespace host::dsound {

// The format needs a nonzero block size and `bytes` must hold at least one frame, since both
// become divisors. Silence is 0x80 in unsigned 8-bit PCM and 0 in the signed wider formats.
BufferState::BufferState(const WAVEFORMATEX& format, uint32_t bytes)
    : rate_(format.nSamplesPerSec)
    , blockAlign_(format.nBlockAlign)
    , frames_(bytes / format.nBlockAlign)
    , ring_(bytes, format.wBitsPerSample == 8 ? 0x80 : 0)
    , channelMix_(format.nChannels, format.wBitsPerSample) {}

void BufferState::play() {
    std::lock_guard guard(lock_);
    playing_ = true;
}

void BufferState::stop(uint64_t heardFrame) {
    std::lock_guard guard(lock_);
    if (!playing_) return;
    // Moves the read position back to what was heard, so frames pulled but not yet played are read
    // again by the next run. Must precede clearing playing_, which would make this return
    // readFrame_ unchanged.
    readFrame_ = playFrameLocked(heardFrame);
    playing_ = false;
    anchored_ = false;
    runPending_ = true;
}

void BufferState::setPosition(uint32_t offset) {
    std::lock_guard guard(lock_);
    readFrame_ = offset / blockAlign_;
    anchored_ = false;
    runPending_ = true;
}

void BufferState::cursors(uint64_t heardFrame, uint32_t* play, uint32_t* write) {
    std::lock_guard guard(lock_);
    if (play) *play = byteOffset(playFrameLocked(heardFrame));
    if (write) *write = byteOffset(readFrame_);
}

uint32_t BufferState::writeCursor() {
    std::lock_guard guard(lock_);
    return byteOffset(readFrame_);
}

void BufferState::setVolume(int32_t volume) {
    std::lock_guard guard(lock_);
    volume_ = volume;
    gain_ = gainFromVolume(volume);
}

int32_t BufferState::volume() {
    std::lock_guard guard(lock_);
    return volume_;
}

uint64_t BufferState::playFrameLocked(uint64_t heardFrame) const {
    if (!playing_ || !anchored_) return readFrame_;
    // For a 22050 Hz buffer, 4800 device frames past the anchor are 2205 source frames. Until the
    // device reaches the anchor the cursor waits at the run's first frame.
    const uint64_t played = heardFrame > anchorDevice_ ? (heardFrame - anchorDevice_) * rate_ / deviceRate : 0;
    return std::min(anchorSource_ + played, readFrame_);
}

void BufferState::mixInto(float* stereoMix, uint32_t frames, uint64_t deviceFrame) {
    uint32_t count;
    float gain;
    {
        std::lock_guard guard(lock_);
        if (!playing_) return;
        if (runPending_) {
            // Restarted here and not in stop or setPosition, because the mixer thread uses the
            // resampler outside the lock.
            resampler_.start(rate_, channelMix_.outputChannels());
            runPending_ = false;
        }
        if (!anchored_) {
            anchored_ = true;
            anchorDevice_ = deviceFrame;
            anchorSource_ = readFrame_;
        }
        count = resampler_.framesNeeded(frames);
        const std::size_t bytes = static_cast<std::size_t>(count) * blockAlign_;
        // Rounds up to whole 16-bit words: 3 bytes need 2.
        if (pulled_.size() * 2 < bytes) pulled_.resize((bytes + 1) / 2);
        // A ring shorter than one pull is read round more than once.
        auto* to = reinterpret_cast<uint8_t*>(pulled_.data());
        for (uint32_t left = count; left > 0;) {
            const uint32_t at = static_cast<uint32_t>(readFrame_ % frames_);
            // Stops at the ring's end: with 100 frames, reading 30 from frame 290 copies 10 from
            // place 90, then 20 from place 0.
            const uint32_t run = std::min(left, frames_ - at);
            std::memcpy(to, ring_.data() + static_cast<std::size_t>(at) * blockAlign_,
                        static_cast<std::size_t>(run) * blockAlign_);
            to += static_cast<std::size_t>(run) * blockAlign_;
            readFrame_ += run;
            left -= run;
        }
        gain = gain_;
    }
    channelMix_.convert(pulled_.data(), count, resampler_.input(count));
    resampler_.mix(stereoMix, frames, gain);
}

} // namespace host::dsound
