/*
 * Keeps two atomic countdowns that tests arm and the service's calls use up, and hands stalling
 * straight to the audio device.
 */
#include "host/dsound/faults.h"

#include <atomic>

#include "host/dsound/backends/audio_device.h"

namespace host::dsound {

namespace {

std::atomic<uint32_t> playLosses{0};
std::atomic<uint32_t> creationFailures{0};

// Takes one from a count that is above zero.
bool takeOne(std::atomic<uint32_t>& count) {
    // A failed exchange reloads n, so the loop retries on the current count and two threads cannot
    // both take the last fault.
    uint32_t n = count.load();
    while (n > 0)
        if (count.compare_exchange_weak(n, n - 1)) return true;
    return false;
}

} // namespace

void loseNextPlays(uint32_t count) {
    playLosses = count;
}

void failNextBufferCreations(uint32_t count) {
    creationFailures = count;
}

void setDeviceStalled(bool stalled) {
    setAudioDeviceStalled(stalled);
}

void clearFaults() {
    playLosses = 0;
    creationFailures = 0;
    setAudioDeviceStalled(false);
}

bool takePlayLoss() {
    return takeOne(playLosses);
}

bool takeCreationFailure() {
    return takeOne(creationFailures);
}

} // namespace host::dsound
