#include <atomic>

#include "host/dsound/backends/audio_device.h"
#include "host/dsound/dsound.h"
#include "host/dsound/sound_buffer.h"

namespace host {

namespace {

// The sound object: holds the output device open and makes buffers on it. The cooperative level
// is checked and changes nothing, as every buffer here mixes in software and no other program
// competes for the device.
class DirectSound final : public IDirectSound8 {
public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
            dsound::releaseAudioDevice();
        }
        return left;
    }

    HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer, void* outer) override {
        if (outer) {
            if (buffer) *buffer = nullptr;
            return DSERR_NOAGGREGATION;
        }
        return dsound::SoundBuffer::create(description, buffer);
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
        if (!window || (level != DSSCL_NORMAL && level != DSSCL_PRIORITY)) return DSERR_INVALIDPARAM;
        return DS_OK;
    }

private:
    ~DirectSound() = default;

    std::atomic<ULONG> references_{1};
};

} // namespace

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** sound, void* outer) {
    if (!sound) return DSERR_INVALIDPARAM;
    *sound = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    if (device && *device != GUID_NULL) return DSERR_NODRIVER;
    if (!dsound::acquireAudioDevice()) return DSERR_NODRIVER;
    *sound = new DirectSound;
    return DS_OK;
}

} // namespace host
