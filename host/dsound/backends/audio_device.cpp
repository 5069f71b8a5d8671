/*
 * Keeps the one output device of the process: a count of its users, the backend in use and the
 * mixer that backend pulls. The first acquire picks a backend and opens it on a freshly reset
 * mixer; the release that brings the count to zero closes it. One lock puts opening, closing,
 * clock reads and stall changes in order.
 */
#include "host/dsound/backends/audio_device.h"

#include <memory>
#include <mutex>

#include "host/dsound/backends/audio_backend.h"
#include "host/dsound/backends/sdl_backend.h"
#include "host/dsound/mixing/mixer.h"

namespace host::dsound {

namespace {

struct Device {
    std::mutex lock;
    AudioBackend* chosen = nullptr;
    std::unique_ptr<SdlAudioBackend> sdl;
    // The backend while the device is open.
    AudioBackend* open = nullptr;
    uint32_t users = 0;
    bool stalled = false;
    Mixer mixer;
};

// Never destroyed: a backend thread may still run as the process exits.
Device& device() {
    static Device* d = new Device;
    return *d;
}

} // namespace

void useAudioBackend(AudioBackend* backend) {
    Device& d = device();
    std::lock_guard guard(d.lock);
    d.chosen = backend;
}

bool acquireAudioDevice() {
    Device& d = device();
    std::lock_guard guard(d.lock);
    if (d.users == 0) {
        AudioBackend* backend = d.chosen;
        if (!backend) {
            if (!d.sdl) d.sdl = std::make_unique<SdlAudioBackend>();
            backend = d.sdl.get();
        }
        // Must come before open, since a backend may already pull the mixer from inside open.
        d.mixer.reset();
        backend->setStalled(d.stalled);
        // On failure the count is still 0, so the next acquire tries again.
        if (!backend->open(d.mixer)) return false;
        d.open = backend;
    }
    ++d.users;
    return true;
}

void releaseAudioDevice() {
    Device& d = device();
    std::lock_guard guard(d.lock);
    // A release with no user left returns here, so the count cannot wrap below zero.
    if (d.users == 0 || --d.users > 0) return;
    d.open->close();
    d.open = nullptr;
}

Mixer& deviceMixer() {
    return device().mixer;
}

uint64_t deviceFramesHeard() {
    Device& d = device();
    std::lock_guard guard(d.lock);
    return d.open ? d.open->framesHeard() : 0;
}

void setAudioDeviceStalled(bool stalled) {
    Device& d = device();
    std::lock_guard guard(d.lock);
    d.stalled = stalled;
    if (d.open) d.open->setStalled(stalled);
}

} // namespace host::dsound
