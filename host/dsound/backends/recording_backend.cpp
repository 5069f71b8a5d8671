/*
 * Stands in for a sound device with a clock that moves only by advance. Opening fills the queue,
 * and each advance moves the heard position and then pulls whole periods until the queue is full
 * again, appending them to the output. runLock_ is held across a whole run of pulls and stateLock_
 * only around the counters and the output, always taken second, so positions can be read while a
 * mix runs.
 */
#include "host/dsound/backends/recording_backend.h"

#include <cstdio>
#include <cstring>

#include "host/dsound/mixing/mixer.h"

namespace host::dsound {

namespace {

// Appends the lowest `size` bytes of the value, low byte first whatever the host's order: 0x1234
// with size 2 gives 34 12.
void putLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

RecordingAudioBackend::RecordingAudioBackend(uint32_t periodFrames, uint32_t queuedPeriods)
    : periodFrames_(periodFrames)
    , queuedFrames_(periodFrames * queuedPeriods)
    , period_(static_cast<std::size_t>(periodFrames) * deviceChannels) {}

RecordingAudioBackend::~RecordingAudioBackend() {
    close();
}

bool RecordingAudioBackend::open(Mixer& mixer) {
    if (openFails_) return false;
    std::lock_guard run(runLock_);
    {
        std::lock_guard guard(stateLock_);
        heard_ = pulled_ = 0;
    }
    mixer_ = &mixer;
    // The device starts with its queue filled.
    while (pulled_ < queuedFrames_) pullPeriod();
    return true;
}

void RecordingAudioBackend::close() {
    std::lock_guard run(runLock_);
    mixer_ = nullptr;
}

void RecordingAudioBackend::advance(uint32_t milliseconds) {
    std::lock_guard run(runLock_);
    if (!mixer_) return;
    uint64_t target;
    {
        std::lock_guard guard(stateLock_);
        // Time that passes during a stall is dropped and not made up for later.
        if (stalled_) return;
        heard_ += static_cast<uint64_t>(milliseconds) * deviceFramesPerMs;
        // With periods of 480 frames and one queued, advance(25) after open moves heard_ to 1200
        // and the target to 1680; pulls take pulled_ from 480 to 1920, past the target because
        // periods are whole.
        target = heard_ + queuedFrames_;
    }
    while (pulled_ < target) pullPeriod();
}

void RecordingAudioBackend::pullPeriod() {
    // Mixes before taking stateLock_, so framesHeard and output do not wait for the mixer.
    mixer_->pull(period_.data(), periodFrames_);
    std::lock_guard guard(stateLock_);
    output_.insert(output_.end(), period_.begin(), period_.end());
    pulled_ += periodFrames_;
}

std::vector<int16_t> RecordingAudioBackend::output() const {
    std::lock_guard guard(stateLock_);
    return output_;
}

void RecordingAudioBackend::clearOutput() {
    std::lock_guard guard(stateLock_);
    output_.clear();
}

bool RecordingAudioBackend::writeWav(const std::string& path) const {
    // Works on a copy, so stateLock_ is not held during file access.
    std::vector<int16_t> samples = output();
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    const uint32_t blockAlign = deviceChannels * sizeof(int16_t);
    std::vector<uint8_t> bytes;
    bytes.reserve(44 + dataBytes);
    for (char c : {'R', 'I', 'F', 'F'}) bytes.push_back(static_cast<uint8_t>(c));
    // The RIFF size leaves out its own 8 leading bytes: 480 stereo frames are 1920 data bytes,
    // giving 1956 here and a file of 1964.
    putLittleEndian(bytes, 36 + dataBytes, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) bytes.push_back(static_cast<uint8_t>(c));
    putLittleEndian(bytes, 16, 4);
    putLittleEndian(bytes, 1, 2); // PCM
    putLittleEndian(bytes, deviceChannels, 2);
    putLittleEndian(bytes, deviceRate, 4);
    putLittleEndian(bytes, deviceRate * blockAlign, 4);
    putLittleEndian(bytes, blockAlign, 2);
    putLittleEndian(bytes, 16, 2);
    for (char c : {'d', 'a', 't', 'a'}) bytes.push_back(static_cast<uint8_t>(c));
    putLittleEndian(bytes, dataBytes, 4);
    for (int16_t s : samples) putLittleEndian(bytes, static_cast<uint16_t>(s), 2);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // buffered data that could not be flushed.
    return std::fclose(file) == 0 && written;
}

uint64_t RecordingAudioBackend::framesHeard() {
    std::lock_guard guard(stateLock_);
    return heard_;
}

void RecordingAudioBackend::setStalled(bool stalled) {
    std::lock_guard guard(stateLock_);
    stalled_ = stalled;
}

} // namespace host::dsound
