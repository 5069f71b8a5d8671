#include "media/ffmpeg/media_demuxer.h"

#include <cerrno>

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "foundation/text/numbers.h"
#include "foundation/text/utf16.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/ffmpeg_text_helpers.h"
#include "media/ffmpeg/media_availability.h"
#include "media/media_texts.h"

namespace zt {

namespace {

constexpr AVRational microseconds{1, AV_TIME_BASE};

// FFmpeg asks here for every further file or address a media file names (playlist segments,
// concat entries, movie references): a document's media must not make the program read other
// files or reach the network, so each one is refused.
int refuseNestedOpen(AVFormatContext*, AVIOContext** pb, const char* url, int, AVDictionary**) {
    if (pb) *pb = nullptr;
    try {
        currentLogger()->log(mediaTexts::logNestedOpenRefused + utf8ToUtf16(url ? url : ""));
    } catch (...) {
        // Called from C: nothing may unwind through FFmpeg.
    }
    return AVERROR(EPERM);
}

// "3/12" is number 3 (of 12).
int32_t leadingNumber(const String& text) {
    return parseIntDefault(text.substr(0, text.find(mediaTexts::numberOfTotalSeparator)), 0);
}

} // namespace

Ref<MediaDemuxer> MediaDemuxer::create(DemuxerKind kind) {
    isMediaAvailable();
    return Ref<MediaDemuxer>::adopt(new MediaDemuxer(kind));
}

bool MediaDemuxer::failOpen(const String& text) {
    errorText_ = text;
    reset();
    return false;
}

bool MediaDemuxer::open(Stream* stream, const String& name) {
    ZT_ASSERT(stream, "MediaDemuxer::open without a stream");
    reset();
    errorText_.clear();
    if (!isMediaAvailable()) return failOpen(mediaTexts::mediaUnavailable + name);
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    auto outOfMemory = [&] { return failOpen(ffmpegErrorText(name, AVERROR(ENOMEM))); };
    source_.stream = stream;
    if (!reader_.packet) reader_.packet = ff.av_packet_alloc();
    formatContext_ = ff.avformat_alloc_context();
    if (!reader_.packet || !formatContext_) return outOfMemory();
    ioBuffer_ = static_cast<uint8_t*>(ff.av_malloc(mediaTexts::ioBufferSize));
    if (!ioBuffer_) return outOfMemory();
    ownsIoBuffer_ = true;
    ioContext_ = ff.avio_alloc_context(ioBuffer_, mediaTexts::ioBufferSize, 0, &source_, avioReadCallback, nullptr,
                                       avioSeekCallback);
    if (!ioContext_) return outOfMemory();
    formatContext_->pb = ioContext_;
    formatContext_->flags |= AVFMT_FLAG_NONBLOCK | AVFMT_FLAG_CUSTOM_IO;
    // No protocol at all: whatever FFmpeg might open by address besides io_open is refused too.
    formatContext_->io_open = refuseNestedOpen;
    formatContext_->protocol_whitelist = ff.av_strdup("");
    if (!formatContext_->protocol_whitelist) return outOfMemory();

    // A format context that fails to open is freed by FFmpeg; the I/O context stays ours.
    int result = ff.avformat_open_input(&formatContext_, utf16ToUtf8(name).c_str(), nullptr, nullptr);
    raiseAvioFault(source_);
    if (result < 0) return failOpen(ffmpegErrorText(name, result));
    result = ff.avformat_find_stream_info(formatContext_, nullptr);
    raiseAvioFault(source_);
    if (result < 0) return failOpen(mediaTexts::streamInfoFailed + name);
    // Probing a short input runs into its end; reading starts afresh.
    ioContext_->eof_reached = 0;
    ioContext_->error = 0;
    return true;
}

void MediaDemuxer::freeIoContext() {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    if (ownsIoBuffer_) {
        // FFmpeg may have replaced the buffer it was given; the one it holds now is the one to free.
        ff.av_free(ioContext_ ? ioContext_->buffer : ioBuffer_);
        ownsIoBuffer_ = false;
    }
    ioBuffer_ = nullptr;
    if (ioContext_) ff.avio_context_free(&ioContext_);
}

void MediaDemuxer::reset() {
    ended_ = false;
    readFailedOnce_ = false;
    previousFrameTime = AV_NOPTS_VALUE;
    dropPacket();
    reader_.codecContext = nullptr;
    reader_.opened = false;
    // A custom I/O context outlives the format context: FFmpeg leaves it to its maker.
    if (formatContext_) ffmpegEntryTable.avformat_close_input(&formatContext_);
    freeIoContext();
    source_.stream = nullptr;
}

void MediaDemuxer::dropPacket() {
    if (!reader_.hasPacket) return;
    ffmpegEntryTable.av_packet_unref(reader_.packet);
    reader_.hasPacket = false;
}

bool MediaDemuxer::readPacket() {
    StreamReader& r = reader_;
    if (r.hasPacket) return true;
    if (!formatContext_) return false;
    ZT_ASSERT(r.codecContext, "MediaDemuxer::readPacket without a codec context");
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    bool endOfInput = false;
    for (;;) {
        const int result = ff.av_read_frame(formatContext_, r.packet);
        raiseAvioFault(source_);
        if (result == AVERROR(EAGAIN)) return false;
        if (result < 0) {
            const bool endOfFile = result == AVERROR_EOF;
            if (!readFailedOnce_)
                readFailedOnce_ = true;
            else if (endOfFile || result == AVERROR(EPIPE) || ff.avio_feof(ioContext_))
                ended_ = true;
            if (!endOfFile || ended_) return false;
            endOfInput = true;
        }
        r.hasPacket = true;
        if (endOfInput || r.packet->stream_index == r.streamIndex) break;
        dropPacket();
    }
    // A null packet is FFmpeg's end-of-stream signal: the decoder gives out what it still holds.
    const int sent = ff.avcodec_send_packet(r.codecContext, endOfInput ? nullptr : r.packet);
    if (endOfInput && sent == AVERROR_EOF) ended_ = true;
    if (sent < 0) dropPacket();
    return r.hasPacket;
}

bool MediaDemuxer::seek(AVCodecContext* codecContext, int32_t streamIndex, int64_t time, uint8_t flags) {
    if (!formatContext_) return false;
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    if (!(flags & AVSEEK_FLAG_BYTE) && streamIndex >= 0) {
        ZT_ASSERT(static_cast<uint32_t>(streamIndex) < formatContext_->nb_streams, "MediaDemuxer::seek stream index");
        time = ff.av_rescale_q(time, microseconds, formatContext_->streams[streamIndex]->time_base);
    }
    if (codecContext) ff.avcodec_flush_buffers(codecContext);
    ended_ = false;
    readFailedOnce_ = false;
    int result = ff.av_seek_frame(formatContext_, streamIndex, time, AVSEEK_FLAG_BACKWARD);
    raiseAvioFault(source_);
    // Audio has no key frames to speak of: any frame will do.
    if (result < 0 && kind_ == DemuxerKind::audio) {
        result = ff.av_seek_frame(formatContext_, streamIndex, time, AVSEEK_FLAG_ANY);
        raiseAvioFault(source_);
    }
    if (result < 0) currentLogger()->log(mediaTexts::logSeekFailed + ffmpegErrorText({}, result));
    dropPacket();
    return result >= 0;
}

void MediaDemuxer::readStreamInfo(MediaInfo& info) {
    namespace t = mediaTexts;
    info = MediaInfo{};
    if (!formatContext_) {
        info.startTime = AV_NOPTS_VALUE;
        return;
    }
    info.startTime = formatContext_->start_time;
    if (formatContext_->duration != AV_NOPTS_VALUE) info.duration = formatContext_->duration;
    info.bitRate = static_cast<int32_t>(formatContext_->bit_rate);
    const AVDictionary* tags = formatContext_->metadata;
    info.number1 = leadingNumber(ffmpegDictionaryValue(tags, t::trackKey, {}));
    info.number2 = leadingNumber(ffmpegDictionaryValue(tags, t::discKey, {}));
    info.text1 = ffmpegDictionaryValue(tags, t::titleKey, {});
    info.text2 = ffmpegDictionaryValue(tags, t::artistKey, {});
    info.text3 = ffmpegDictionaryValue(tags, t::albumKey, {});
    info.text4 = ffmpegDictionaryValue(tags, t::dateKey, {});
    info.text5 = ffmpegDictionaryValue(tags, t::commentKey, {});
    info.text6 = ffmpegDictionaryValue(tags, t::genreKey, {});
}

void MediaDemuxer::teardown() {
    reset();
    if (reader_.packet) ffmpegEntryTable.av_packet_free(&reader_.packet);
    RefCountedObject::teardown();
}

} // namespace zt
