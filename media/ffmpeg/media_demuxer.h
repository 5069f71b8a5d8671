#pragma once
// MediaDemuxer: one FFmpeg input over one of the program's streams. FFmpeg reads only through
// the stream (avio_callbacks.h) and may open nothing else: a media file that names other files
// or addresses (playlists, concat scripts, references inside a movie) gets every such open
// refused. The demuxer reads the packets of one stream for its owner's decoder, tells when the
// input has truly ended, seeks by time and reports the container's information.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "media/ffmpeg/avio_callbacks.h"
#include "media/ffmpeg/ffmpeg_headers.h"

namespace zt {

// The owning decoder's side: it chooses the stream and opens its codec.
struct StreamReader {
    bool opened = false;
    int32_t streamIndex = -1;
    AVCodecContext* codecContext = nullptr;
    // Made when the demuxer opens, freed with the demuxer.
    AVPacket* packet = nullptr;
    // The packet was sent to the decoder and is not used up yet.
    bool hasPacket = false;
};

enum class DemuxerKind : uint8_t { plain = 0, video = 1, audio = 2 };

class MediaDemuxer : public RefCountedObject {
public:
    // What readStreamInfo reports of the container.
    struct MediaInfo {
        // Microseconds (AV_TIME_BASE); AV_NOPTS_VALUE when the demuxer is closed.
        int64_t startTime = 0;
        // Microseconds; -1 when unknown.
        int64_t duration = -1;
        // The low 32 bits of FFmpeg's value.
        int32_t bitRate = 0;
        // The track and disc numbers, 0 when absent or not a number.
        int32_t number1 = 0;
        int32_t number2 = 0;
        // Title, artist, album, date, comment and genre, empty when absent.
        String text1, text2, text3, text4, text5, text6;
    };

    // Closed. Asks whether FFmpeg is available, so that the libraries are loaded before use.
    static Ref<MediaDemuxer> create(DemuxerKind kind = DemuxerKind::plain);

    // Opens the stream, which stays the caller's and must outlive the open state. The name goes
    // to FFmpeg as the input's address, which helps it guess the format by extension; FFmpeg
    // never opens it. False, with errorText set, when FFmpeg is not available or cannot read
    // the input.
    bool open(Stream* stream, const String& name);
    // Closes everything; the reader gives up its packet and codec context. Safe when closed.
    void reset();
    bool isOpen() const { return formatContext_ != nullptr; }

    // Makes sure the reader holds a packet of its stream that its decoder has been sent: false
    // when there is none now (nothing yet, a read error tolerated once, or the end). The first
    // end of the input sends the decoder the end-of-stream signal, so that it gives out the
    // frames it still holds; the second marks the input as ended.
    bool readPacket();
    // Releases the reader's packet.
    void dropPacket();
    // To the key frame at or before the time (microseconds; with stream index -1 or byte flag
    // 2 passed to FFmpeg unscaled). Flushes the codec context when given. An audio demuxer tries
    // once more for any frame. False (logged) when FFmpeg cannot seek; the demuxer stays usable.
    bool seek(AVCodecContext* codecContext, int32_t streamIndex, int64_t time, uint8_t flags);
    void readStreamInfo(MediaInfo& info);

    AVFormatContext* formatContext() const { return formatContext_; }
    StreamReader& reader() { return reader_; }
    DemuxerKind kind() const { return kind_; }
    const String& errorText() const { return errorText_; }
    // The input has ended for good (until the next seek).
    bool ended() const { return ended_; }
    // One read has failed since the last open or seek.
    bool readFailedOnce() const { return readFailedOnce_; }
    // The presentation time before the current frame (microseconds), kept by the video
    // decoder; AV_NOPTS_VALUE when unknown.
    int64_t previousFrameTime = AV_NOPTS_VALUE;

protected:
    void teardown() override;

private:
    explicit MediaDemuxer(DemuxerKind kind)
        : kind_(kind) {}
    // Frees the I/O context and the buffer FFmpeg holds now.
    void freeIoContext();
    bool failOpen(const String& text);

    AvioSource source_;
    AVFormatContext* formatContext_ = nullptr;
    AVIOContext* ioContext_ = nullptr;
    uint8_t* ioBuffer_ = nullptr;
    bool ownsIoBuffer_ = false;
    String errorText_;
    bool ended_ = false;
    bool readFailedOnce_ = false;
    DemuxerKind kind_;
    StreamReader reader_;
};

} // namespace zt
