#pragma once
// VideoDecoder: one video stream of a media file as decoded frames, one frame per call, with
// presentation times in microseconds from the stream's start. It owns the demuxer and its own
// codec context (made from the stream's parameters at the first decode after each open), may
// decode on the shared hardware device and copy its frames back, reports the stream's
// information, seeks by time and converts the current frame into a picture.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "imaging/pictures/row_image.h"
#include "media/ffmpeg/ffmpeg_headers.h"
#include "media/ffmpeg/media_demuxer.h"
#include "media/video/frame_scaler.h"
#include "media/video/video_stream_info.h"

namespace zt {

class VideoDecoder : public RefCountedObject {
public:
    // Counts as a user of the shared hardware device while it lives.
    static Ref<VideoDecoder> create();

    // Closes, then opens the stream (which must outlive the open state) with the name as a hint
    // of its format; the stream information is read either way. False when FFmpeg cannot read it.
    bool open(Stream* stream, const String& name);
    void close();
    // Decodes the next frame. A frame whose time lies before the target (a frame without a time
    // always does, except for the lowest target) answers true with no current frame. False at
    // the end and on failure.
    bool decodeNext(int64_t targetTime);
    // Seeks to the key frame at or before the time and decodes forward to the frame nearest it.
    bool seekTo(int64_t time);
    // The current frame into a picture of its size, 32-bit or 24-bit; false for another size.
    bool toBitmap(RowImage* bitmap);
    bool atEnd() const { return demuxer_->ended(); }
    // Stream index -1: the first video stream. Defaults (logged) for an index that is no video.
    void readStreamInfo(VideoStreamInfo& info, int32_t index);

    // The owner's tests before it sets the requests below.
    bool usesHardwareDecoding() const { return qualifiesForHardwareDecoding(streamInfo_); }
    bool supportsThreadedDecoding() const { return qualifiesForThreadedDecoding(streamInfo_); }
    // Taken at the first decode or seek after an open, kept until the next close.
    bool hardwareRequested = false;
    int32_t threadsRequested = 1;

    const VideoStreamInfo& streamInfo() const { return streamInfo_; }
    const VideoFrameInfo& frameInfo() const { return frameInfo_; }
    // Null when the last call gave nothing to show.
    const AVFrame* currentFrame() const { return currentFrame_; }
    bool ended() const { return ended_; }
    // Microseconds: 0 when closed, -1 when unknown.
    int64_t duration() const { return duration_; }
    // Estimated; 0 when unknown.
    int64_t frameCount() const { return frameCount_; }
    int32_t streamCount() const { return streamCount_; }
    int32_t videoStreamCount() const { return videoStreamCount_; }
    int32_t firstVideoStream() const { return firstVideoStream_; }
    int32_t currentStream() const { return currentStream_; }
    VideoRational streamFrameRate() const { return streamFrameRate_; }
    bool useHardware() const { return useHardware_; }
    int32_t threadCount() const { return threadCount_; }
    const AVCodecContext* codecContext() const { return codecContext_; }
    MediaDemuxer& demuxer() { return *demuxer_; }

protected:
    void teardown() override;

private:
    VideoDecoder();
    void refreshInfo();
    void applyRequests();
    int32_t selectDefaultStream(int32_t index);
    AVCodecContext* openCodec(int32_t index);
    void freeCodec();
    bool prepareReader();
    void frameTimestamp();
    void noteFrame();
    void resetFrameState();
    // The stream's time in microseconds from its start; AV_NOPTS_VALUE for none.
    int64_t streamTimeUs(int64_t timestamp) const;

    Ref<MediaDemuxer> demuxer_;
    int32_t streamCount_ = -1;
    int64_t duration_ = 0;
    bool useHardware_ = false;
    int32_t threadCount_ = 1;
    bool requestsApplied_ = false;
    int32_t currentStream_ = -1;
    AVCodecContext* codecContext_ = nullptr;
    // The stream codecContext_ was made for.
    int32_t codecStream_ = -1;
    VideoFrameInfo frameInfo_;
    AVFrame* transferFrame_ = nullptr;
    AVFrame* decodedFrame_ = nullptr;
    AVFrame* currentFrame_ = nullptr;
    VideoRational streamFrameRate_{0, 0};
    int32_t seekStream_ = -1;
    int32_t firstVideoStream_ = -1;
    int32_t videoStreamCount_ = -1;
    int64_t frameCount_ = 0;
    VideoStreamInfo streamInfo_;
    Ref<FrameScaler> scaler_;
    bool ended_ = false;
};

} // namespace zt
