#pragma once
// Audio output through SDL: a device opened at the mix format whose callback pulls the mixer.
// Which driver SDL uses is SDL's choice (SDL_AUDIODRIVER); headless runs name "dummy", or
// "disk" with SDL_DISKAUDIOFILE to keep what was played.
#include <chrono>
#include <cstdint>
#include <mutex>

#include "host/dsound/backends/audio_backend.h"

namespace host::dsound {

class SdlAudioBackend final : public AudioBackend {
public:
    ~SdlAudioBackend() override;

    bool open(Mixer& mixer) override;
    void close() override;
    uint64_t framesHeard() override;
    void setStalled(bool stalled) override;

private:
    using Clock = std::chrono::steady_clock;
    static void callback(void* self, uint8_t* stream, int bytes);
    void fill(int16_t* out, uint32_t frames);
    uint64_t heardLocked(Clock::time_point now) const;

    uint32_t device_ = 0;
    Mixer* mixer_ = nullptr;
    uint32_t periodFrames_ = 0;

    // The device clock: at each callback the frames pulled before it minus one period are being
    // heard, and the clock runs on from there at the device rate, up to what was pulled.
    mutable std::mutex clockLock_;
    bool stalled_ = false;
    uint64_t pulled_ = 0;
    uint64_t anchorHeard_ = 0;
    Clock::time_point anchorTime_{};
    uint64_t limit_ = 0;
    uint64_t stalledAt_ = 0;
};

} // namespace host::dsound
