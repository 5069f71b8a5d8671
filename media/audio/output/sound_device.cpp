/*
 * Creates the process's DirectSound devices and publishes the factory for them through a hook. The
 * factory makes the shared window on first use, then the sound object, then sets the cooperative
 * level, which needs both. The create function it calls is looked up by startSoundTimerModule, so
 * that has to run first. Streams and the clock are then made from the finished device.
 */
#include "media/audio/output/sound_device.h"

#include <utility>

#include "media/audio/output/clocked_sound_output.h"
#include "media/audio/output/sound_call.h"
#include "media/audio/output/sound_stream.h"
#include "media/audio/output/timer_thread.h"
#include "platform/windows/hidden_tool_window.h"

namespace zt {

namespace {

// The hidden window sits off the screen's corner: it only anchors the cooperative level.
constexpr Rect soundWindowRect{-16, -16, 12, 12};

HiddenToolWindow* soundWindow = nullptr;

} // namespace

SoundDeviceFactory soundDeviceHook = nullptr;

bool DirectSoundDevice::isReady() {
    return ready_;
}

Ref<DirectSoundStream> DirectSoundDevice::createStream(const WaveFormat& format) {
    // For 44100 Hz, 16-bit stereo this is 2 * 176400 = 352800 bytes. The stream counts 2000 ms per
    // wrap of its buffer, so the two must change together.
    return DirectSoundStream::create(this, static_cast<int32_t>(2 * format.avgBytesPerSec), format);
}

Ref<ClockedSoundOutput> DirectSoundDevice::createClock() {
    return ClockedSoundOutput::create(this);
}

void DirectSoundDevice::teardown() {
    if (host::IDirectSound8* sound = std::exchange(sound_, nullptr))
        loggedSoundCall(mediaTexts::soundCallReleaseDevice, [&] { return static_cast<int32_t>(sound->Release()); });
    RefCountedObject::teardown();
}

Ref<DirectSoundDevice> createSoundDevice() {
    // The system initialises COM for the thread here; nothing of the sound service needs it.
    if (!soundWindow) soundWindow = new HiddenToolWindow;
    soundWindow->placeHidden(soundWindowRect);
    auto device = makeRef<DirectSoundDevice>();
    // Without a run-time function the imported one is not tried either, and the device is returned
    // without a sound object.
    if (const host::DirectSoundCreate8Proc create = runtimeSoundCreateFunction()) {
        loggedSoundCall(mediaTexts::soundCallCreate, [&] { return create(nullptr, &device->sound_, nullptr); });
        if (!device->sound_)
            loggedSoundCall(mediaTexts::soundCallCreateImported,
                            [&] { return host::DirectSoundCreate8(nullptr, &device->sound_, nullptr); });
    }
    if (device->sound_) {
        const int32_t result = loggedSoundCall(mediaTexts::soundCallCooperativeLevel, [&] {
            return device->sound_->SetCooperativeLevel(soundWindow->handle(), host::DSSCL_PRIORITY);
        });
        // Callers get a device even on failure and must ask isReady.
        device->ready_ = result == host::DS_OK;
    }
    return device;
}

host::HWND soundWindowHandle() {
    return soundWindow ? soundWindow->handle() : 0;
}

void startSoundOutputModule() {
    soundDeviceHook = createSoundDevice;
}

void stopSoundOutputModule() {
    soundDeviceHook = nullptr;
    RefCountedObject::free(std::exchange(soundWindow, nullptr));
}

} // namespace zt
