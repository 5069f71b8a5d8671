#pragma once
// The seam between the mix and an output: a backend pulls the mixer on its own thread and clock
// and tells how far the device has played. SDL audio is the real one; the recording backend
// plays on a clock a test moves, so that cursors and output are deterministic.
#include <cstdint>

namespace host::dsound {

class Mixer;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Starts pulling the mixer; false when no output device opens.
    virtual bool open(Mixer& mixer) = 0;
    // Stops pulling; no pull runs once this returns.
    virtual void close() = 0;
    // Device frames played so far: never more than were pulled, estimated between pulls.
    virtual uint64_t framesHeard() = 0;
    // A stalled device pulls nothing and its clock stands.
    virtual void setStalled(bool stalled) = 0;
};

} // namespace host::dsound
