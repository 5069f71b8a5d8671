#pragma once
// DirectSoundDevice: the process's sound object, with its cooperative level set on a hidden
// window that all devices share. The sound manager makes it through the output-device hook and
// asks it for the streams of its playback instances and for the master play clock.
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "host/dsound/dsound.h"
#include "media/audio/format/wave_format.h"
#include "media/audio/output/clocked_sound_output.h"
#include "media/audio/output/sound_stream.h"

namespace zt {

class DirectSoundDevice : public RefCountedObject {
public:
    // Ready once the cooperative level was set; a device that is not ready makes no sound.
    virtual bool isReady();
    // A stream whose looping buffer holds two seconds of the format.
    virtual Ref<DirectSoundStream> createStream(const WaveFormat& format);
    // Raises an exception when the clock's buffer cannot be made.
    virtual Ref<ClockedSoundOutput> createClock();

    // Null when no sound object was made.
    host::IDirectSound8* soundObject() const { return sound_; }

protected:
    // Releases the sound object.
    void teardown() override;

private:
    friend Ref<DirectSoundDevice> createSoundDevice();

    host::IDirectSound8* sound_ = nullptr;
    bool ready_ = false;
};

// Makes one device: the shared hidden window, the sound object through the run-time create
// function (then the imported one when that gives none), and the cooperative level. Main thread.
Ref<DirectSoundDevice> createSoundDevice();

// The output-device hook: what the sound manager calls for its device. The module start sets it
// to createSoundDevice.
using SoundDeviceFactory = Ref<DirectSoundDevice> (*)();
extern SoundDeviceFactory soundDeviceHook;

// The shared hidden window's handle, 0 before the first device.
host::HWND soundWindowHandle();

void startSoundOutputModule();
// Frees the shared hidden window.
void stopSoundOutputModule();

} // namespace zt
