#pragma once
// The MP3 back end of the MP3 decoder: libmpg123 over the program's stream, through an
// Mpg123StreamAdapter. Opening scans the whole stream once for its exact length and fixes the
// decoder's output to the stream's own rate and channel count in 16-bit samples; reads then
// give one output block at a time. Every libmpg123 failure is logged with its code and answered
// with false.
#include <cstdint>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "media/audio/mpg123/mpg123_stream_adapter.h"

struct mpg123_handle_struct;

namespace zt {

class Mpg123Source : public RefCountedObject {
public:
    // Takes the library's state from the module: when libmpg123 did not start, nothing opens.
    Mpg123Source();

    // Closes what was open, then opens the stream (the adapter holds a reference to it). The name
    // is only logged. False, logged, when libmpg123 refuses the stream or finds no length.
    bool open(Stream* stream, const String& name);
    // Decodes the next output block into the buffer: true for data or the end of the stream
    // (ended() then holds, and decodedBytes() may still count the last bytes).
    bool read();
    // To sample n of each channel from the start.
    bool seekSamples(int64_t n);
    // To round(rate x ms / 1000).
    bool seekMs(double ms);
    void close();

    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(buffer_.data()); }
    uint64_t decodedBytes() const { return decodedBytes_; }
    bool ended() const { return ended_; }
    double durationMs() const { return durationMs_; }
    // Samples of each channel.
    int64_t length() const { return length_; }
    int32_t channels() const { return channels_; }
    int32_t sampleRate() const { return sampleRate_; }
    int32_t bitrate() const { return bitrate_; }
    int32_t bytesPerSample() const { return bytesPerSample_; }
    int64_t samplePosition() const { return samplePosition_; }
    int64_t outputBlock() const { return outputBlock_; }
    Mpg123StreamAdapter* adapter() const { return adapter_.get(); }

protected:
    void teardown() override;

private:
    // The steps of open after the log line and the close.
    bool openHandle(Stream* stream);
    bool readFormat();
    bool allocBuffer();
    // After each libmpg123 call that may have read: a broken contract met in a callback.
    void raiseAdapterFault();

    Ref<Mpg123StreamAdapter> adapter_;
    mpg123_handle_struct* handle_ = nullptr;
    bool libraryFailed_;
    double durationMs_ = 0;
    int64_t length_ = 0;
    int32_t channels_ = 0;
    int32_t sampleRate_ = 0;
    int32_t bitrate_ = 0;
    int32_t bytesPerSample_ = 2;
    int32_t encoding_ = 0;
    int64_t outputBlock_ = 0;
    // At least an output block; words keep it aligned for the samples.
    std::vector<uint32_t> buffer_;
    uint64_t decodedBytes_ = 0;
    bool ended_ = false;
    int64_t samplePosition_ = 0;
};

// mpg123_init; a failure is logged and makes every later open fail.
void startMpg123Module();
void stopMpg123Module();

} // namespace zt
