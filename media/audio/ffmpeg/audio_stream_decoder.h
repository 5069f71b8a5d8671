#pragma once
// AudioStreamDecoder: the audio stream of a media file decoded packet by packet through FFmpeg,
// its samples converted by swresample into one fixed output format (the standard output format
// of the sound system: 48 kHz, 2 channels, signed 16-bit interleaved) and appended to a buffer
// that grows. It owns the demuxer and a codec context of its own per open, made from the
// stream's parameters; it reports the stream's information and seeks by time in microseconds.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "media/ffmpeg/ffmpeg_headers.h"
#include "media/ffmpeg/media_demuxer.h"

namespace zt {

struct AudioStreamInfo {
    // The stream's tag of mediaTexts::streamLabelKey.
    String streamLabel;
    String codecName;
    // In the stream's time base and in microseconds; -1 when unknown.
    int64_t startTime = -1;
    int64_t startTimeUs = -1;
    int64_t duration = -1;
    int64_t durationUs = -1;
    int32_t bitRate = -1;
    int32_t channels = -1;
    int32_t sampleRate = -1;
    // An FFmpeg sample format.
    int32_t sampleFormat = -1;
};

// What the last decode produced: the bytes of one packet's frames in the output format.
struct AudioChunk {
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t sampleFormat = AV_SAMPLE_FMT_NONE;
    int32_t bytesPerSample = 0;
    int32_t bytesPerSecond = 0;
    // Microseconds from the stream's start of the packet decoded; AV_NOPTS_VALUE for none.
    int64_t time = AV_NOPTS_VALUE;
    int64_t packetDts = AV_NOPTS_VALUE;
    int64_t packetPts = AV_NOPTS_VALUE;
    bool valid = false;
    const uint8_t* data = nullptr;
    int32_t size = 0;
    // Microseconds of the bytes.
    int64_t duration = AV_NOPTS_VALUE;
};

// The input the resampler was made for; the resampler is kept while frames keep it.
struct ResamplerInput {
    int32_t sampleRate = -1;
    int32_t channels = -1;
    // Zeroed (no order, no channels) when unset.
    AVChannelLayout channelLayout{};
    int32_t sampleFormat = -1;
    SwrContext* resampler = nullptr;
};

class AudioStreamDecoder : public RefCountedObject {
public:
    // Closed, with the fixed output format. Asks whether FFmpeg is available, as the demuxer does.
    static Ref<AudioStreamDecoder> create();

    // Closes, then opens the stream from its start (it must outlive the open state) with the
    // name as a hint of its format; the stream information is read either way. False when
    // FFmpeg cannot read it.
    bool open(Stream* stream, const String& name);
    void close();
    // Decodes one packet's frames into the chunk. False at the end and on failure, when the
    // chunk may still hold the frames converted before the failure.
    bool decode();
    // To the packet at or after the time (microseconds from the stream's start), the chunk
    // holding it. False when the demuxer cannot seek, except to 0 before anything was decoded.
    bool seek(int64_t time);
    // Stream index -1: the first audio stream. Defaults for an index that is no audio stream.
    void readStreamInfo(AudioStreamInfo& info, int32_t index);
    // Appends the frame's samples in the output format to the chunk's bytes after offset bytes:
    // copied when the frame has that format, else through the resampler. The bytes appended, or
    // a negative FFmpeg error (logged).
    int32_t convertSamples(int32_t offset, const AVFrame* frame);

    const AudioChunk& chunk() const { return chunk_; }
    const AudioStreamInfo& streamInfo() const { return streamInfo_; }
    const ResamplerInput& resamplerInput() const { return resamplerInput_; }
    // Microseconds: 0 when closed, -1 when unknown.
    int64_t duration() const { return duration_; }
    int32_t streamCount() const { return streamCount_; }
    int32_t audioStreamCount() const { return audioStreamCount_; }
    int32_t firstAudioStream() const { return firstAudioStream_; }
    int32_t currentStream() const { return currentStream_; }
    int32_t outputChannels() const { return outputChannels_; }
    int32_t outputSampleRate() const { return outputSampleRate_; }
    int32_t outputSampleFormat() const { return outputSampleFormat_; }
    int64_t decodedPackets() const { return decodedPackets_; }
    const AVCodecContext* codecContext() const { return codecContext_; }
    MediaDemuxer& demuxer() { return *demuxer_; }

protected:
    void teardown() override;

private:
    AudioStreamDecoder();
    void refreshInfo();
    int32_t selectDefaultStream(int32_t index);
    AVCodecContext* openCodec(int32_t index);
    void freeCodec();
    bool prepareReader();
    void resetChunk();
    void freeResampler();
    void resetResamplerInput();
    // The resampler for resamplerInput_, made when there is none; null (logged) when it cannot be.
    SwrContext* resamplerFor(const AVFrame* frame);
    // Appends the bytes after offset bytes of the accumulated ones; a negative FFmpeg error
    // (logged) when the memory cannot be had.
    int32_t append(int32_t offset, const uint8_t* bytes, int32_t count);

    Ref<MediaDemuxer> demuxer_;
    int32_t streamCount_ = -1;
    int64_t duration_ = 0;
    AVCodecContext* codecContext_ = nullptr;
    // The stream codecContext_ was made for.
    int32_t codecStream_ = -1;
    int32_t audioStreamCount_ = -1;
    int32_t firstAudioStream_ = -1;
    int32_t currentStream_ = -1;
    AudioChunk chunk_;
    int32_t outputChannels_;
    int32_t outputSampleRate_;
    int32_t outputSampleFormat_;
    ResamplerInput resamplerInput_;
    AVFrame* frame_ = nullptr;
    // Zeroed until first needed, then the default layout of the output channels.
    AVChannelLayout outputChannelLayout_{};
    uint8_t* accumulated_ = nullptr;
    int32_t accumulatedCapacity_ = 0;
    uint8_t* conversionBuffer_ = nullptr;
    unsigned conversionBufferSize_ = 0;
    int32_t seekStream_ = -1;
    AudioStreamInfo streamInfo_;
    int64_t decodedPackets_ = 0;
};

} // namespace zt
