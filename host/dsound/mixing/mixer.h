#pragma once
// The device mix: every playing buffer pulled at the device format, summed and clamped to 16-bit
// stereo. A backend calls pull on its own thread; the buffer list is copied under its lock, and
// each buffer holds its own lock only while it hands over the frames of one pull.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace host::dsound {

class BufferState;

class Mixer {
public:
    void add(std::shared_ptr<BufferState> buffer);
    void remove(const BufferState* buffer);

    // Writes the next `frames` device frames, interleaved 16-bit stereo.
    void pull(int16_t* out, uint32_t frames);
    // Device frames pulled since the last reset.
    uint64_t framesMixed() const { return mixed_.load(std::memory_order_acquire); }
    // Back to frame 0, as a device opens.
    void reset();

private:
    std::mutex listLock_;
    std::vector<std::shared_ptr<BufferState>> buffers_;

    // Serialises pulls; the pull's copy of the list and its sums are kept to spare allocations.
    std::mutex pullLock_;
    std::vector<std::shared_ptr<BufferState>> pulling_;
    std::vector<float> sums_;
    std::atomic<uint64_t> mixed_{0};
};

} // namespace host::dsound
