#pragma once
// What the video and audio decoders do alike with a stream of the demuxer: the stream chosen and
// a codec context of their own made from its parameters, the fields their stream records share,
// and the stream's times in microseconds.
#include <cstdint>

#include "foundation/core/types.h"
#include "media/ffmpeg/ffmpeg_headers.h"
#include "media/ffmpeg/ffmpeg_text_helpers.h"
#include "media/ffmpeg/media_demuxer.h"

namespace zt {

// A new context for the decoder, filled from the stream's parameters, its packet time base the
// stream's; null when FFmpeg cannot make or fill it. The caller opens it and frees it with
// avcodec_free_context.
AVCodecContext* makeStreamCodecContext(const AVStream* stream, const AVCodec* codec);
// The stream's start and duration in its time base, and in microseconds when known (else -1).
struct StreamTimes {
    int64_t startTime = AV_NOPTS_VALUE;
    int64_t startTimeUs = -1;
    int64_t duration = AV_NOPTS_VALUE;
    int64_t durationUs = -1;
};
// A time base without a denominator, which would make every rescaling divide by zero, is
// mended in the stream itself first.
StreamTimes readStreamTimes(AVStream* stream);
// Whether the index is one of the input's streams, of that media type.
bool isStreamOfType(const AVFormatContext* format, int32_t index, AVMediaType type);

// On the first read after the demuxer opened: the decoder's stream (select() gives its index, or
// -1) and its codec context (open(index), or null). Whether the reader has a codec context.
template <typename Select, typename Open> bool prepareStreamReader(StreamReader& reader, Select select, Open open) {
    if (!reader.opened) {
        reader.opened = true;
        reader.streamIndex = select();
        reader.codecContext = reader.streamIndex >= 0 ? open(reader.streamIndex) : nullptr;
    }
    return reader.codecContext != nullptr;
}

// The stream's tag of mediaTexts::streamLabelKey, empty when it has none.
String streamLabel(const AVStream* stream);
// The fields of the stream records of both decoders: the label, the codec's display name, the
// times (see readStreamTimes) and the bit rate.
template <typename Info> void readSharedStreamInfo(AVStream* stream, Info& info) {
    info.streamLabel = streamLabel(stream);
    info.codecName = codecDisplayName(stream->codecpar->codec_id);
    const StreamTimes times = readStreamTimes(stream);
    info.startTime = times.startTime;
    info.startTimeUs = times.startTimeUs;
    info.duration = times.duration;
    info.durationUs = times.durationUs;
    info.bitRate = static_cast<int32_t>(stream->codecpar->bit_rate);
}

// a - b; AV_NOPTS_VALUE when the difference does not fit (times come from the file).
int64_t timeDifference(int64_t a, int64_t b);
// A timestamp of the stream as microseconds from the stream's start (when the stream knows it);
// AV_NOPTS_VALUE for none.
int64_t streamTimeUs(const AVStream* stream, int64_t timestamp);

} // namespace zt
