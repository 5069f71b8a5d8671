#pragma once
// An output device that plays on a clock the test moves: advance(ms) plays that much, pulling the
// mix a period at a time so that a fixed number of periods stays queued ahead of what is heard,
// and keeps every frame it pulled (16-bit stereo at the device rate), optionally as a WAV file.
// Nothing plays until the clock moves, so cursors and output depend only on the script.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/dsound/backends/audio_backend.h"
#include "host/dsound/dsound_constants.h"

namespace host::dsound {

class RecordingAudioBackend final : public AudioBackend {
public:
    explicit RecordingAudioBackend(uint32_t periodFrames = recordingPeriodFrames,
                                   uint32_t queuedPeriods = recordingQueuedPeriods);
    ~RecordingAudioBackend() override;

    // Plays `milliseconds` more; the mix runs on the calling thread. Nothing moves while the
    // device is closed or stalled.
    void advance(uint32_t milliseconds);
    // Every frame pulled since open or the last clearOutput, interleaved stereo.
    std::vector<int16_t> output() const;
    void clearOutput();
    // The output as a 16-bit stereo WAV file; false when the file cannot be written.
    bool writeWav(const std::string& path) const;

    // Whether the device refuses to open, as when no output exists.
    void setOpenFails(bool fails) { openFails_ = fails; }

    bool open(Mixer& mixer) override;
    void close() override;
    uint64_t framesHeard() override;
    void setStalled(bool stalled) override;

private:
    void pullPeriod();

    const uint32_t periodFrames_;
    const uint32_t queuedFrames_;
    bool openFails_ = false;

    // Held through advance and close, so that no pull outlives the device.
    std::mutex runLock_;
    Mixer* mixer_ = nullptr;
    std::vector<int16_t> period_;

    mutable std::mutex stateLock_;
    bool stalled_ = false;
    uint64_t heard_ = 0;
    uint64_t pulled_ = 0;
    std::vector<int16_t> output_;
};

} // namespace host::dsound
