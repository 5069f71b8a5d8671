#pragma once
// The video-memory budget: what D3DPOOL_DEFAULT resources and back buffers take, counted for the
// whole process, and the limit past which new ones are refused.
#include <cstdint>

namespace host::d3d9 {

// Gives back held bytes and takes bytes in one step; false, changing nothing, when the new
// amount does not fit beside what others hold.
bool exchangeVideoMemory(uint64_t held, uint64_t bytes);
void returnVideoMemory(uint64_t bytes);
void clearVideoMemoryBudget();

// Video memory held by one object, given back when it ends.
class VideoMemory {
public:
    VideoMemory() = default;
    ~VideoMemory() { returnVideoMemory(bytes_); }
    VideoMemory(const VideoMemory&) = delete;
    VideoMemory& operator=(const VideoMemory&) = delete;
    // Replaces what is held by bytes; false, keeping the old amount, when they do not fit.
    bool take(uint64_t bytes);

private:
    uint64_t bytes_ = 0;
};

} // namespace host::d3d9
