/*
 * Prepares codec contexts from stream parameters and converts stream times to microseconds for the
 * decoders. Timestamps come from the file, so missing values and overflowing differences are both
 * carried as AV_NOPTS_VALUE and tested before any rescaling.
 */
#include "media/ffmpeg/stream_codec.h"

#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/media_texts.h"

namespace zt {

namespace {

constexpr AVRational microseconds{1, AV_TIME_BASE};

} // namespace

AVCodecContext* makeStreamCodecContext(const AVStream* stream, const AVCodec* codec) {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    AVCodecContext* context = ff.avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    // A context that could not be filled is freed here, so the caller gets a complete one or null.
    if (ff.avcodec_parameters_to_context(context, stream->codecpar) < 0) {
        ff.avcodec_free_context(&context);
        return nullptr;
    }
    context->pkt_timebase = stream->time_base;
    return context;
}

bool isStreamOfType(const AVFormatContext* format, int32_t index, AVMediaType type) {
    // The range is checked first, because the streams array is read with this index.
    return index >= 0 && index < static_cast<int32_t>(format->nb_streams) &&
           format->streams[index]->codecpar->codec_type == type;
}

String streamLabel(const AVStream* stream) {
    return ffmpegDictionaryValue(stream->metadata, mediaTexts::streamLabelKey, {});
}

StreamTimes readStreamTimes(AVStream* stream) {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    AVRational& base = stream->time_base;
    // A base of 25/0 becomes 25/25, one second per unit; 0/0 becomes 0/1, which turns every time
    // into 0.
    if (base.den == 0) base.den = base.num != 0 ? base.num : 1;
    StreamTimes times;
    times.startTime = stream->start_time;
    if (times.startTime != AV_NOPTS_VALUE) times.startTimeUs = ff.av_rescale_q(times.startTime, base, microseconds);
    times.duration = stream->duration;
    if (times.duration != AV_NOPTS_VALUE) times.durationUs = ff.av_rescale_q(times.duration, base, microseconds);
    return times;
}

int64_t timeDifference(int64_t a, int64_t b) {
    int64_t result = 0;
    return __builtin_sub_overflow(a, b, &result) ? AV_NOPTS_VALUE : result;
}

int64_t streamTimeUs(const AVStream* stream, int64_t timestamp) {
    // The start is subtracted in stream units before scaling: with a time base of 1/90000 and a
    // start of 90000, timestamp 180000 leaves 90000, which gives 1000000 microseconds.
    if (timestamp != AV_NOPTS_VALUE && stream->start_time != AV_NOPTS_VALUE)
        timestamp = timeDifference(timestamp, stream->start_time);
    // Catches a missing timestamp as well as a difference that overflowed.
    if (timestamp == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
    return ffmpegEntryTable.av_rescale_q(timestamp, stream->time_base, microseconds);
}

} // namespace zt
