#pragma once
// SoundManager: the entry to the sound system. It owns the output device, the master play clock,
// the master volume and the list of voices; the voices belong to the callers of createVoice.
// Lock order: the manager's lock, then a voice's.
#include <atomic>

#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/threads/sync.h"
#include "media/audio/output/clocked_sound_output.h"
#include "media/audio/output/sound_device.h"
#include "media/audio/playback/voice.h"
#include "media/audio/streams/audio_stream_manager.h"

namespace zt {

class SoundManager : public RefCountedObject {
public:
    // The device from the output-device hook (none without one), no clock yet.
    static Ref<SoundManager> create();

    // Null when the device is not ready or the source does not play. A startArgument other than
    // -1 positions the new voice (seek). Freeing the voice takes it out of the list.
    Ref<Voice> createVoice(const String& name, int32_t startArgument);
    // Takes the voice out of the list without freeing it.
    void removeVoice(Voice* voice);
    float masterVolume();
    void setMasterVolume(float volume);
    bool isDeviceReady();
    // Made on first use; null when the device is not ready or the clock cannot be made.
    ClockedSoundOutput* masterClock();
    // The clock's smoothed time, starting it when it stands; the fallback value without a clock.
    double startMasterClock();

    virtual AudioSourceOpener sourceOpener();
    virtual AudioSourceCloser sourceCloser();
    void setSourceOpener(const AudioSourceOpener& opener);
    void setSourceCloser(const AudioSourceCloser& closer);

    // Null when there is none.
    DirectSoundDevice* device() const { return device_.get(); }
    int32_t voiceCount();

protected:
    // The voices still held are let go (Voice::leaveManager) and left to their holders.
    void teardown() override;

private:
    SoundManager() = default;

    Ref<ObjectList> voices_;
    Ref<Mutex> lock_;
    std::atomic<float> masterVolume_;
    Ref<DirectSoundDevice> device_;
    Ref<ClockedSoundOutput> clock_;
    AudioSourceOpener opener_;
    AudioSourceCloser closer_;
};

// Makes a manager and proves that its device can make a buffer (a clock made and freed at once);
// null when it cannot.
Ref<SoundManager> createSoundManager();

// The sound-manager hook: the application calls it once and keeps the manager. The module start
// sets it to createSoundManager.
using SoundManagerFactory = Ref<SoundManager> (*)();
extern SoundManagerFactory soundManagerHook;

void startSoundManagerModule();
void stopSoundManagerModule();

} // namespace zt
