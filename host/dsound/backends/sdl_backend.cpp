/*
 * Plays the mixer through an SDL device and estimates the heard position between callbacks. Each
 * callback sets a new anchor, a frame count paired with a time, then pulls the mixer; framesHeard
 * runs on from that anchor by elapsed time. clockLock_ guards the clock state shared by SDL's
 * audio thread and the callers.
 */
#include "host/dsound/backends/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "host/dsound/dsound_constants.h"
#include "host/dsound/mixing/mixer.h"

namespace host::dsound {

SdlAudioBackend::~SdlAudioBackend() {
    close();
}

bool SdlAudioBackend::open(Mixer& mixer) {
    if (device_) return false;
    // SDL counts these initialisations, so each success is matched by one SDL_QuitSubSystem, on a
    // failed open or in close.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(deviceRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<uint8_t>(deviceChannels);
    want.samples = sdlPeriodFrames;
    want.callback = &SdlAudioBackend::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        // The device opens paused, so this state is complete before the first callback can run.
        std::lock_guard guard(clockLock_);
        mixer_ = &mixer;
        periodFrames_ = have.samples;
        pulled_ = anchorHeard_ = limit_ = 0;
        anchorTime_ = Clock::now();
        stalledAt_ = 0;
    }
    device_ = device;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioBackend::close() {
    if (!device_) return;
    // Waits for a running callback to return.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Taken only after the device is closed: the callback needs this lock, and holding it while
    // SDL waits for the callback would deadlock.
    std::lock_guard guard(clockLock_);
    mixer_ = nullptr;
}

void SdlAudioBackend::callback(void* self, uint8_t* stream, int bytes) {
    static_cast<SdlAudioBackend*>(self)->fill(reinterpret_cast<int16_t*>(stream),
                                              static_cast<uint32_t>(bytes) / (deviceChannels * sizeof(int16_t)));
}

void SdlAudioBackend::fill(int16_t* out, uint32_t frames) {
    Mixer* mixer;
    {
        std::lock_guard guard(clockLock_);
        if (stalled_ || !mixer_) {
            // A stall plays silence and leaves pulled_ alone, so the mix resumes where it stopped.
            std::memset(out, 0, static_cast<std::size_t>(frames) * deviceChannels * sizeof(int16_t));
            return;
        }
        const Clock::time_point now = Clock::now();
        const uint64_t heard = heardLocked(now);
        // With periods of 512, the third callback finds pulled_ at 1024 and anchors at 512 or
        // later. Taking the larger value keeps the clock from stepping back when the estimate is
        // already ahead.
        anchorHeard_ = std::max(heard, pulled_ > periodFrames_ ? pulled_ - periodFrames_ : 0);
        anchorTime_ = now;
        // Set before this pull is added, because its frames cannot be heard until the buffer being
        // filled is played.
        limit_ = pulled_;
        pulled_ += frames;
        mixer = mixer_;
    }
    mixer->pull(out, frames);
}

uint64_t SdlAudioBackend::heardLocked(Clock::time_point now) const {
    if (stalled_) return stalledAt_;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - anchorTime_).count();
    // 10 ms gives 10000 * 48000 / 1000000 = 480 frames.
    const uint64_t since = elapsed > 0 ? static_cast<uint64_t>(elapsed) * deviceRate / 1000000 : 0;
    return std::min(anchorHeard_ + since, limit_);
}

uint64_t SdlAudioBackend::framesHeard() {
    std::lock_guard guard(clockLock_);
    return heardLocked(Clock::now());
}

void SdlAudioBackend::setStalled(bool stalled) {
    std::lock_guard guard(clockLock_);
    // Without this, a repeated setStalled(false) would throw the clock back to an old stalledAt_.
    if (stalled == stalled_) return;
    const Clock::time_point now = Clock::now();
    if (stalled) {
        // Read while stalled_ is still false; afterwards heardLocked would return the old
        // stalledAt_.
        stalledAt_ = heardLocked(now);
    } else {
        // The clock runs on from where it stood.
        anchorHeard_ = stalledAt_;
        anchorTime_ = now;
    }
    stalled_ = stalled;
}

} // namespace host::dsound
