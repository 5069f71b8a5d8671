#include "host/dsound/mixing/mixer.h"

#include <algorithm>
#include <cstring>

#include "host/dsound/buffer_state.h"
#include "host/dsound/dsound_constants.h"

namespace host::dsound {

namespace {

// A sum at full scale +-1 as a clamped 16-bit sample, rounded to nearest, ties to even: adding
// 1.5 x 2^23 leaves the rounded integer in the low bits of the float, which stays vectorisable
// where a call to lrint is not.
inline int16_t toSample(float sum) {
    const float scaled = std::clamp(sum * 32768.0f, -32768.0f, 32767.0f) + 12582912.0f;
    int32_t bits;
    std::memcpy(&bits, &scaled, sizeof bits);
    return static_cast<int16_t>(bits - 0x4B400000);
}

} // namespace

void Mixer::add(std::shared_ptr<BufferState> buffer) {
    std::lock_guard guard(listLock_);
    buffers_.push_back(std::move(buffer));
}

void Mixer::remove(const BufferState* buffer) {
    std::lock_guard guard(listLock_);
    std::erase_if(buffers_, [buffer](const std::shared_ptr<BufferState>& b) { return b.get() == buffer; });
}

void Mixer::reset() {
    std::lock_guard guard(pullLock_);
    mixed_.store(0, std::memory_order_release);
}

void Mixer::pull(int16_t* out, uint32_t frames) {
    std::lock_guard guard(pullLock_);
    {
        std::lock_guard list(listLock_);
        pulling_ = buffers_;
    }
    const std::size_t samples = static_cast<std::size_t>(frames) * deviceChannels;
    sums_.assign(samples, 0.0f);
    const uint64_t first = mixed_.load(std::memory_order_relaxed);
    for (const auto& buffer : pulling_) buffer->mixInto(sums_.data(), frames, first);
    // A buffer released meanwhile goes with the last reference, here, rather than inside the list lock.
    pulling_.clear();
    for (std::size_t i = 0; i < samples; ++i) out[i] = toSample(sums_[i]);
    mixed_.store(first + frames, std::memory_order_release);
}

} // namespace host::dsound
