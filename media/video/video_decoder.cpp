/*
 * Turns the packets of a demuxer into timed video frames and tracks which stream, codec context
 * and frame are current. Opening only reads information; the first decodeNext picks the stream and
 * opens its codec through prepareReader. Each decoded frame first gets its time from
 * frameTimestamp, and only one that reaches the target is made current and described by noteFrame,
 * which toBitmap then relies on. seekTo moves the demuxer, discards the frame state and runs
 * decodeNext until a frame falls near the wanted time. close undoes all of this in an order that
 * keeps the demuxer and codec context valid for as long as they are used.
 */
#include "media/video/video_decoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "foundation/text/numbers.h"
#include "foundation/text/utf16.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/ffmpeg_text_helpers.h"
#include "media/ffmpeg/hardware_decoding.h"
#include "media/ffmpeg/stream_codec.h"
#include "media/media_texts.h"
#include "media/video/frame_conversion.h"

namespace zt {

namespace {

// Times come from the file: arithmetic on them that would overflow gives no time at all.
int64_t timeSum(int64_t a, int64_t b) {
    int64_t result = 0;
    return __builtin_add_overflow(a, b, &result) ? AV_NOPTS_VALUE : result;
}

// Clamps to the end of the range that was passed: a positive b can only overflow downwards, a
// negative one only upwards. seekTo uses it for its lower bound, where a clamped target is simply
// the lowest one.
int64_t saturatingSubtract(int64_t a, int64_t b) {
    int64_t result = 0;
    if (!__builtin_sub_overflow(a, b, &result)) return result;
    return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// Frames of a stream that lasts this long at this rate, rounded; 0 when that is no count.
int64_t framesIn(double seconds, VideoRational rate) {
    // A zero denominator gives infinity or NaN here, which the next line rejects; the upper bound
    // keeps the cast within int64_t. Ten seconds at 30000/1001 are 299.7 frames, told as 300.
    const double frames = std::round(seconds * rate.numerator / rate.denominator);
    return std::isfinite(frames) && frames > 0 && frames < 0x1p62 ? static_cast<int64_t>(frames) : 0;
}

VideoRational rationalOf(AVRational value) {
    return {value.num, value.den};
}

// The average rate when the stream gives one, else its base rate.
VideoRational streamRate(const AVStream* stream) {
    const AVRational average = stream->avg_frame_rate;
    return rationalOf(average.num != 0 && average.den != 0 ? average : stream->r_frame_rate);
}

void logLine(const String& text) {
    currentLogger()->log(text);
}

int32_t rotationOf(const AVStream* stream) {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    // Later FFmpeg versions keep the matrix elsewhere and may lack the call: no rotation then.
    if (!ff.av_stream_get_side_data) return 0;
    size_t size = 0;
    const uint8_t* matrix = ff.av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A display matrix is nine 32-bit values; shorter data would be read past its end.
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    const double angle = ff.av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // FFmpeg answers NaN for a matrix that has no rotation, and casting that to an integer would
    // be undefined.
    if (!std::isfinite(angle)) return 0;
    // The matrix turns counterclockwise; the rotation is told clockwise.
    const auto degrees = static_cast<int32_t>(std::trunc(-angle)) % 360;
    // Brings the remainder, which may be negative, into 0..359: a matrix angle of 90 gives -90 and
    // so 270, an angle of -90 gives 90.
    return (degrees + 360) % 360;
}

} // namespace

VideoDecoder::VideoDecoder()
    : demuxer_(MediaDemuxer::create(DemuxerKind::video)) {}

Ref<VideoDecoder> VideoDecoder::create() {
    auto decoder = Ref<VideoDecoder>::adopt(new VideoDecoder);
    // Paired with dropHardwareUser in teardown.
    addHardwareUser();
    return decoder;
}

bool VideoDecoder::open(Stream* stream, const String& name) {
    close();
    const bool opened = demuxer_->open(stream, name);
    // Read after a failed open too, so that the information matches whatever the demuxer now
    // holds.
    refreshInfo();
    return opened;
}

void VideoDecoder::close() {
    ended_ = false;
    seekStream_ = -1;
    currentStream_ = -1;
    streamFrameRate_ = {0, 0};
    // Comes before the demuxer's reset because it still writes the last frame time into the
    // demuxer.
    resetFrameState();
    // The reader lets go of the codec context before it is freed.
    demuxer_->reset();
    freeCodec();
    refreshInfo();
    useHardware_ = false;
    // Lets the next open take the owner's requests afresh.
    requestsApplied_ = false;
}

void VideoDecoder::freeCodec() {
    if (codecContext_) ffmpegEntryTable.avcodec_free_context(&codecContext_);
    codecContext_ = nullptr;
    // Without this, openCodec could take the stream for one that already has its context.
    codecStream_ = -1;
}

void VideoDecoder::refreshInfo() {
    // Values of a closed decoder; they stay when there is no format context.
    duration_ = 0;
    frameCount_ = 0;
    streamCount_ = -1;
    videoStreamCount_ = -1;
    firstVideoStream_ = -1;
    const AVFormatContext* format = demuxer_->formatContext();
    if (!format) {
        streamInfo_ = VideoStreamInfo{};
        return;
    }
    streamCount_ = static_cast<int32_t>(format->nb_streams);
    videoStreamCount_ = 0;
    for (int32_t i = 0; i < streamCount_; ++i) {
        const AVStream* stream = format->streams[i];
        // A cover picture is a video stream of one frame, not a video.
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || stream->disposition == AV_DISPOSITION_ATTACHED_PIC)
            continue;
        if (videoStreamCount_++ == 0) firstVideoStream_ = i;
    }
    // Index -1 stands for firstVideoStream_, so this has to follow the loop above.
    readStreamInfo(streamInfo_, -1);
    MediaDemuxer::MediaInfo container;
    demuxer_->readStreamInfo(container);
    duration_ = container.duration;
    const VideoRational rate = streamInfo_.frameRate;
    if (videoStreamCount_ > 0 && rate.denominator > 0) {
        // The stream's own duration is preferred to the container's, which may span other, longer
        // streams. 12,500,000 microseconds at 25/1 are 312.5 frames, rounded to 313.
        if (streamInfo_.durationUs > 0)
            frameCount_ = framesIn(streamInfo_.durationUs / 1e6, rate);
        else if (duration_ > 0)
            frameCount_ = framesIn(duration_ / 1e6, rate);
    }
}

void VideoDecoder::readStreamInfo(VideoStreamInfo& info, int32_t index) {
    namespace t = mediaTexts;
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    // Reset before any test, so each early return leaves defaults and not the values of an earlier
    // stream.
    info = VideoStreamInfo{};
    const AVFormatContext* format = demuxer_->formatContext();
    if (!format) return;
    if (index == -1) {
        index = firstVideoStream_;
        if (index < 0) {
            logLine(t::logNoVideoStream);
            return;
        }
    }
    if (!isStreamOfType(format, index, AVMEDIA_TYPE_VIDEO)) {
        logLine(t::logNotVideoStream + intToStr(index));
        return;
    }
    AVStream* stream = format->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    readSharedStreamInfo(stream, info);
    info.codecId = parameters->codec_id;
    info.height = parameters->height;
    info.width = parameters->width;

    // The container's pixel shape wins over the codec's; a numerator of 0 means that it gives
    // none.
    const AVRational sample =
        stream->sample_aspect_ratio.num != 0 ? stream->sample_aspect_ratio : parameters->sample_aspect_ratio;
    info.sampleAspectRatio = rationalOf(sample);
    if (sample.den != 0) info.sampleAspect = static_cast<float>(sample.num) / static_cast<float>(sample.den);
    if (sample.num != 0) {
        int displayNumerator = 0;
        int displayDenominator = 0;
        // Picture size times pixel shape, multiplied in 64 bits: 720x576 with pixels of 16:15 is
        // 11520:8640, which reduces to 4:3.
        ff.av_reduce(&displayNumerator, &displayDenominator, int64_t(info.width) * sample.num,
                     int64_t(info.height) * sample.den, t::displayAspectLimit);
        info.displayAspectRatio = {displayNumerator, displayDenominator};
        if (displayDenominator != 0)
            info.displayAspect = static_cast<float>(displayNumerator) / static_cast<float>(displayDenominator);
    }
    // Nothing was derived above, so pixels count as square: 1920x1080 gives about 1.78.
    if (info.displayAspect == t::aspectUnset && info.height > 0)
        info.displayAspect = static_cast<float>(info.width) / static_cast<float>(info.height);

    info.pixelFormat = parameters->format;
    info.hasAlpha = info.pixelFormat == AV_PIX_FMT_RGBA || info.pixelFormat == AV_PIX_FMT_BGRA;
    info.frameRate = streamRate(stream);
    info.rotation = rotationOf(stream);
}

// Fixes the hardware choice until close. openCodec sets up the context by it and decodeNext
// decides by it whether frames must be copied back, so a change in between would make the two
// disagree.
void VideoDecoder::applyRequests() {
    if (requestsApplied_) return;
    useHardware_ = hardwareRequested;
    requestsApplied_ = true;
}

int32_t VideoDecoder::selectDefaultStream(int32_t index) {
    namespace t = mediaTexts;
    const AVFormatContext* format = demuxer_->formatContext();
    if (!format) return -1;
    // The stream in use is kept; the first video stream is taken only when none has been chosen
    // since the open.
    if (index == -1) index = currentStream_ >= 0 ? currentStream_ : firstVideoStream_;
    if (index == -1) {
        logLine(t::logNoVideoStream);
        return -1;
    }
    if (!isStreamOfType(format, index, AVMEDIA_TYPE_VIDEO)) {
        logLine(t::logNotVideoStream + intToStr(index));
        return -1;
    }
    if (index != currentStream_) {
        // Frames and times of the former stream mean nothing in the new one.
        resetFrameState();
        // The stream is chosen before its codec context exists, so only the stream's own rates
        // can tell.
        streamFrameRate_ = streamRate(format->streams[index]);
    }
    // Until a stream has been chosen, seekTo passes -1 to the demuxer as its stream.
    currentStream_ = seekStream_ = index;
    return index;
}

// Gives the context already open for the stream, or replaces the one held by a new one. Needs an
// open demuxer and a valid index, which selectDefaultStream has checked. Null on failure, with no
// context kept, so that a later call tries again.
AVCodecContext* VideoDecoder::openCodec(int32_t index) {
    namespace t = mediaTexts;
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    const AVStream* stream = demuxer_->formatContext()->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    ZT_ASSERT(parameters->codec_type == AVMEDIA_TYPE_VIDEO, "VideoDecoder::openCodec on a stream that is no video");
    if (parameters->width == 0 || parameters->height == 0) {
        logLine(t::logNoPictureSize);
        return nullptr;
    }
    if (codecContext_ && codecStream_ == index) return codecContext_;
    threadCount_ = std::clamp(threadsRequested, 1, t::maxDecodingThreads);
    // A request alone is not enough: without a ready device the codec is opened for software
    // decoding with the requested threads.
    const bool hardware = useHardware_ && hardwareDecoding.ready;
    freeCodec();
    const AVCodec* codec = ff.avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        logLine(t::logNoDecoder);
        return nullptr;
    }
    logLine(t::logDecoderName + utf8ToUtf16(codec->name ? codec->name : ""));
    AVCodecContext* context = makeStreamCodecContext(stream, codec);
    if (!context) return nullptr;
    // Frees the local context, along with any device reference already attached to it; the members
    // are not touched before the codec is open.
    auto fail = [&] {
        ff.avcodec_free_context(&context);
        return nullptr;
    };
    // Thread count, format callback and device must all be set before avcodec_open2, which reads
    // them.
    context->thread_count = hardware ? 1 : threadCount_;
    if (hardware) {
        context->get_format = selectHardwarePixelFormat;
        if (!hardwareDecoding.deviceRef) return fail();
        // The context gets a reference of its own, released when the context is freed; the shared
        // one stays with hardwareDecoding.
        context->hw_device_ctx = ff.av_buffer_ref(hardwareDecoding.deviceRef);
        if (!context->hw_device_ctx) return fail();
    }
    const int result = ff.avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        logLine(t::logCodecNotOpened + ffmpegErrorText({}, result));
        return fail();
    }
    codecContext_ = context;
    codecStream_ = index;
    return context;
}

// Gives the shared set-up of a reader the two steps that belong to video: choosing the stream and
// opening its codec.
bool VideoDecoder::prepareReader() {
    return prepareStreamReader(
        demuxer_->reader(), [this] { return selectDefaultStream(-1); }, [this](int32_t i) { return openCodec(i); });
}

bool VideoDecoder::decodeNext(int64_t targetTime) {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    applyRequests();
    // Cleared first, so that a failure or a frame before the target leaves nothing to show.
    currentFrame_ = nullptr;
    // A failed read alone does not stop here, since the decoder may still hold frames to hand out
    // after the input's end.
    if ((demuxer_->ended() && demuxer_->readFailedOnce()) || !prepareReader()) return false;
    // Allocated on demand because resetFrameState frees both; between resets they are reused for
    // each frame.
    if (!decodedFrame_) decodedFrame_ = ff.av_frame_alloc();
    if (!transferFrame_) transferFrame_ = ff.av_frame_alloc();
    if (!decodedFrame_ || !transferFrame_) return false;
    for (;;) {
        if (!demuxer_->readPacket()) {
            if (demuxer_->ended()) ended_ = true;
            return false;
        }
        const int result = ff.avcodec_receive_frame(codecContext_, decodedFrame_);
        if (result == AVERROR_EOF) ended_ = true;
        // The decoder wants more input or is drained: the packet is done with, and the loop goes
        // on until a frame comes or readPacket fails. When a frame does come the packet is kept,
        // since frameTimestamp and noteFrame read its fields.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            demuxer_->dropPacket();
            continue;
        }
        if (result < 0) return false;
        break;
    }
    // Must precede the target test, which compares the time set here.
    frameTimestamp();
    // Skipped frames return before the costly copy from the device and before noteFrame: only
    // frameInfo_.time is new then, its other fields still describe an earlier frame.
    if (targetTime > frameInfo_.time) return true;
    // The frame's own format decides, because a decoder set up for hardware can still deliver
    // frames in ordinary memory.
    if (useHardware_ && hardwareDecoding.ready && decodedFrame_->format == hardwareDecoding.pixelFormat) {
        // Emptied so that the transfer allocates buffers fitting this frame instead of writing
        // into those of the last one.
        ff.av_frame_unref(transferFrame_);
        if (ff.av_hwframe_transfer_data(transferFrame_, decodedFrame_, 0) < 0) return false;
        currentFrame_ = transferFrame_;
    } else {
        // Borrowed, not owned: the pointer holds only until the next decode or reset.
        currentFrame_ = decodedFrame_;
    }
    noteFrame();
    return true;
}

// Needs an open demuxer and a chosen stream; decodeNext has both once prepareReader succeeds.
int64_t VideoDecoder::streamTimeUs(int64_t timestamp) const {
    return zt::streamTimeUs(demuxer_->formatContext()->streams[currentStream_], timestamp);
}

// Finds the time of decodedFrame_ from the best source there is. A frame with a pts takes FFmpeg's
// best-effort timestamp; otherwise the packet's dts is used, then the frame's reordered_opaque,
// then the packet's pts. With none of them, a frame drained after the input's end is timed from
// the two before it, and any other stays without a time.
void VideoDecoder::frameTimestamp() {
    AVFrame* frame = decodedFrame_;
    const AVPacket* packet = demuxer_->reader().packet;
    // The time of the frame before this one; kept for every frame, so that a guess made from it
    // never reaches back past frames that had a time of their own.
    const int64_t before = frameInfo_.time;
    int64_t time = AV_NOPTS_VALUE;
    if (frame->pts != AV_NOPTS_VALUE) {
        frame->pts = frame->best_effort_timestamp;
        time = streamTimeUs(frame->pts);
    } else {
        int64_t timestamp = packet->pts;
        if (packet->dts == AV_NOPTS_VALUE && frame->reordered_opaque != AV_NOPTS_VALUE)
            timestamp = frame->reordered_opaque;
        else if (packet->dts != AV_NOPTS_VALUE)
            timestamp = packet->dts;
        // Read before it is moved on below. With 40,000 here and 80,000 in before, the interval is
        // 40,000 and a drained frame gets 120,000; the next one then gets 160,000.
        const int64_t previous = demuxer_->previousFrameTime;
        if (timestamp != AV_NOPTS_VALUE) {
            time = streamTimeUs(timestamp);
        } else if (demuxer_->readFailedOnce() && previous != AV_NOPTS_VALUE && before != AV_NOPTS_VALUE) {
            // After the input's end, a frame without any time is one frame interval after the last.
            const int64_t interval = timeDifference(before, previous);
            time = interval == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : timeSum(before, interval);
        }
    }
    // A frame without a time does not replace the last known one.
    if (before != AV_NOPTS_VALUE) demuxer_->previousFrameTime = before;
    frameInfo_.time = time;
}

void VideoDecoder::noteFrame() {
    // Size and flags are taken from the decoded frame, as a transfer from the device copies
    // picture data but not these; the pixel format must be that of currentFrame_, which toBitmap
    // converts.
    const AVFrame* decoded = decodedFrame_;
    const AVPacket* packet = demuxer_->reader().packet;
    frameInfo_.pixelFormat = currentFrame_->format;
    frameInfo_.pictureType = currentFrame_->pict_type;
    frameInfo_.width = decoded->width;
    frameInfo_.height = decoded->height;
    frameInfo_.keyFrame = decoded->key_frame != 0;
    frameInfo_.interlaced = decoded->interlaced_frame != 0;
    frameInfo_.topFieldFirst = decoded->top_field_first != 0;
    // A reference, so the halved rate shows in streamInfo(). The frame count is halved with it,
    // which doubles the step seekTo derives: 60000/1001 with 600 frames becomes 30000/1001 with
    // 300.
    VideoRational& rate = streamInfo_.frameRate;
    // A stream that counts its fields as frames: its field rate halved is its frame rate.
    if (frameInfo_.interlaced && rate.numerator > 0 && rate.denominator > 0 &&
        static_cast<double>(rate.numerator) / rate.denominator > mediaTexts::interlacedRateThreshold) {
        rate.numerator /= 2;
        frameCount_ /= 2;
    }
    frameInfo_.packetDts = packet->dts;
    frameInfo_.packetPts = packet->pts;
    frameInfo_.packetStreamIndex = packet->stream_index;
    frameInfo_.packetPosition = packet->pos;
    frameInfo_.valid = true;
}

// Frees both frames and forgets what was known of them, after passing the last frame's time to the
// demuxer. currentFrame_ points at one of the two, so it is cleared with them.
void VideoDecoder::resetFrameState() {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    currentFrame_ = nullptr;
    if (decodedFrame_) ff.av_frame_free(&decodedFrame_);
    if (transferFrame_) ff.av_frame_free(&transferFrame_);
    if (frameInfo_.time != AV_NOPTS_VALUE) demuxer_->previousFrameTime = frameInfo_.time;
    frameInfo_ = VideoFrameInfo{};
}

bool VideoDecoder::seekTo(int64_t time) {
    ended_ = false;
    applyRequests();
    // Before the first decode after an open, the codec context passed here is still null.
    const bool sought = demuxer_->seek(codecContext_, seekStream_, time, 0);
    if (!sought && demuxer_->ended()) ended_ = true;
    resetFrameState();
    if (!sought) return false;
    // The average frame interval: 10,000,000 microseconds over 250 frames give 40,000. Without a
    // frame count the step is 1 and half of it 0, so the search ends at the first frame at or
    // after the time.
    const int64_t step = frameCount_ > 0 ? duration_ / frameCount_ : 1;
    const int64_t half = step / 2;
    // The far edge of the window around the target, in a width the times cannot overflow.
    const __int128 reach = static_cast<__int128>(time) + half;
    for (;;) {
        // Frames more than half a step early come back without being made current, so the way from
        // the key frame costs no copies from the device.
        if (!decodeNext(saturatingSubtract(time, half))) return false;
        // At the input's end the frame at hand has to do, and for a time of 0 or less the first
        // one decoded is taken.
        if (demuxer_->ended() || time <= 0) return true;
        // A frame without a time counts as one before the target.
        if (frameInfo_.time == AV_NOPTS_VALUE) continue;
        // Ends within half a step of the time or beyond it. For 1,000,000 and a step of 40,000,
        // reach is 1,020,000: a frame at 960,000 is 60,000 away and passed over, one at 1,000,000
        // is 20,000 away and taken. A frame at exactly 980,000 is passed over too, so of two
        // equally near frames the later wins.
        if (reach <= frameInfo_.time || reach - frameInfo_.time < step) return true;
    }
}

bool VideoDecoder::toBitmap(RowImage* bitmap) {
    // A frame skipped by decodeNext leaves currentFrame_ null and so gives no picture, even though
    // frameInfo_ may still be valid from an earlier one.
    if (!currentFrame_ || !frameInfo_.valid || !bitmap || bitmap->width() != frameInfo_.width ||
        bitmap->height() != frameInfo_.height)
        return false;
    if (bitmap->bytesPerPixel() == 4) return frameToBitmap32(bitmap, currentFrame_, frameInfo_.pixelFormat, scaler_);
    return frameToBitmap24(bitmap, currentFrame_, frameInfo_.pixelFormat, scaler_);
}

void VideoDecoder::teardown() {
    scaler_.reset();
    // Still uses the demuxer, so it runs before that is released; it also frees the codec context,
    // and with it the device reference, before this decoder stops counting as a hardware user.
    close();
    demuxer_.reset();
    dropHardwareUser();
    RefCountedObject::teardown();
}

} // namespace zt
