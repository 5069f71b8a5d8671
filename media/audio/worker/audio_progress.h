#pragma once
// The sound system's progress hook: one optional process-wide callback that long-running sound
// work calls as it goes (the gain ramps once per frame with the bytes handled so far, the PCM
// converter once per source frame, the external-library decoder after every decode call). The
// first argument is always 0. Nothing in the sound system sets it.
#include <atomic>
#include <cstdint>

namespace zt {

using AudioProgressHook = void (*)(int32_t reserved, int32_t bytesHandled);
extern std::atomic<AudioProgressHook> audioProgressHook;

inline void reportAudioProgress(int32_t bytesHandled) {
    if (AudioProgressHook hook = audioProgressHook.load(std::memory_order_acquire)) hook(0, bytesHandled);
}

} // namespace zt
