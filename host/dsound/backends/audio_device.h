#pragma once
// The one output device that every DirectSound object and buffer plays through: the mixer and
// the backend that pulls it. The first object opens it, the last one to go closes it.
#include <cstdint>

namespace host::dsound {

class AudioBackend;
class Mixer;

// The backend the device opens with from now on; null (the default) for SDL audio. Not owned:
// it must stay until the objects made while it was chosen are gone.
void useAudioBackend(AudioBackend* backend);

// Opens the device for its first user; false when the backend cannot open.
bool acquireAudioDevice();
void releaseAudioDevice();

// Valid while the device is held.
Mixer& deviceMixer();
// The device frame being heard now.
uint64_t deviceFramesHeard();
// Kept across opens, so a stall can be asked for before the device exists.
void setAudioDeviceStalled(bool stalled);

} // namespace host::dsound
