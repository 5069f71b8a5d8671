#pragma once
// Faults a test can inject into the sound service, so that callers' recovery paths run.
#include <cstdint>

namespace host::dsound {

// The next `count` Play calls on buffers that are not lost answer DSERR_BUFFERLOST and leave
// their buffer lost: Play and Lock then answer DSERR_BUFFERLOST until Restore.
void loseNextPlays(uint32_t count);
// The next `count` CreateSoundBuffer calls fail with DSERR_OUTOFMEMORY.
void failNextBufferCreations(uint32_t count);
// While stalled the device pulls no audio and every cursor stands.
void setDeviceStalled(bool stalled);
// Ends every fault above.
void clearFaults();

// For the service itself: whether this call takes one of the injected faults.
bool takePlayLoss();
bool takeCreationFailure();

} // namespace host::dsound
