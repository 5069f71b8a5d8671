/*
 * Opens a decoder on a stream, finds frames by index and converts the decoder's current frame for
 * the caller. create runs open, which decodes the first frame and derives frameDuration_ and
 * frameScale_; seekToFrame uses both to turn indices into times and back. currentFrame_ records
 * where the decoder stands, with -1 for an unknown place. A failed seek goes on to
 * hardwareFallback, which may run open again without hardware and repeat the request.
 */
#include "media/video/video_object.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/logging/logging.h"
#include "foundation/text/numbers.h"
#include "foundation/threads/thread.h"
#include "media/core/media_loading.h"
#include "media/media_texts.h"
#include "media/video/frame_conversion.h"

namespace zt {

namespace {

namespace t = mediaTexts;

constexpr int64_t lowestTarget = std::numeric_limits<int64_t>::min();
constexpr int64_t highestTarget = std::numeric_limits<int64_t>::max();

std::atomic<int32_t> hardwareDecoderUsers{0};
MediaFactory previousFactory = nullptr;

// A time or index worked out in floating point, as an integer; values from the file that pass
// the range stay at its edge.
template <typename Int> Int truncated(double value) {
    // The negated comparisons also catch NaN, which becomes the minimum. The upper test must shut
    // out the limit itself: the int64_t maximum rounds up to 2^63 as a double, and casting that
    // would overflow.
    if (!(value > static_cast<double>(std::numeric_limits<Int>::min()))) return std::numeric_limits<Int>::min();
    if (!(value < static_cast<double>(std::numeric_limits<Int>::max()))) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

} // namespace

bool acquireHardwareDecoderSlot() {
    if (hardwareDecoderUsers.fetch_add(1) + 1 <= t::hardwareDecoderSlots) return true;
    hardwareDecoderUsers.fetch_sub(1);
    return false;
}

void releaseHardwareDecoderSlot() {
    hardwareDecoderUsers.fetch_sub(1);
}

int32_t hardwareDecoderSlotsInUse() {
    return hardwareDecoderUsers.load();
}

int32_t videoDecodingThreads(int32_t processors, bool codecSupportsThreads, bool threadsAllowed) {
    const int32_t threads = codecSupportsThreads && threadsAllowed ? processors : 1;
    // Just the count 8 is replaced: 6 stays 6 and 16 stays 16.
    return threads == 8 ? t::threadsAtEightProcessors : threads;
}

String videoCodecName(int32_t codecId) {
    switch (codecId) {
    case AV_CODEC_ID_MPEG2VIDEO:
        return t::codecMpeg2;
    case AV_CODEC_ID_MPEG4:
        return t::codecMpeg4;
    case AV_CODEC_ID_H264:
        return t::codecH264;
    case AV_CODEC_ID_VP9:
        return t::codecVp9;
    case AV_CODEC_ID_HEVC:
        return t::codecHevc;
    default:
        return t::codecOtherVideo;
    }
}

String videoPixelFormatName(int32_t pixelFormat) {
    switch (pixelFormat) {
    case AV_PIX_FMT_YUV420P:
        return t::pixelFormatYuv420p;
    case AV_PIX_FMT_YUVJ420P:
        return t::pixelFormatYuvj420p;
    case AV_PIX_FMT_NV12:
        return t::pixelFormatNv12;
    case AV_PIX_FMT_YUV420P10LE:
        return t::pixelFormatYuv420p10le;
    case AV_PIX_FMT_NONE:
        return t::pixelFormatNone;
    default:
        return t::pixelFormatOther + intToStr(pixelFormat);
    }
}

Ref<VideoObject> VideoObject::create(Stream* stream, bool ownsStream, const String& name, bool hardwareWanted,
                                     bool threadsWanted) {
    ZT_ASSERT(stream, "VideoObject::create without a stream");
    auto video = Ref<VideoObject>::adopt(new VideoObject);
    video->name_ = name;
    video->stream_ = stream;
    video->ownsStream_ = ownsStream;
    video->startPosition_ = stream->position();
    video->threadsAllowed_ = threadsWanted;
    video->hardwareInUse_ = hardwareWanted && acquireHardwareDecoderSlot();
    // Runs at most twice. A failure with the slot held gives it up and rewinds, so the second
    // round opens without hardware, and its failure ends the loop.
    for (;;) {
        if (video->open()) break;
        video->decoder_.reset();
        if (video->hardwareInUse_) {
            video->releaseSlot();
            stream->seek(video->startPosition_);
            continue;
        }
        if (ownsStream) RefCountedObject::free(stream);
        // A pointer kept here would be freed a second time by teardown when the stream is owned.
        video->stream_ = nullptr;
        break;
    }
    return video;
}

// Needs the stream at startPosition_, which need not be 0. Once the decoder is open, the media
// information is filled in even when no usable first frame comes, but the result is then false.
bool VideoObject::open() {
    decoder_ = VideoDecoder::create();
    if (!decoder_->open(stream_, name_)) return false;
    // A decoder that stays in software returns the slot at once for other videos, and the request
    // below then becomes false.
    if (!decoder_->usesHardwareDecoding() && hardwareInUse_) releaseSlot();
    decoder_->hardwareRequested = hardwareInUse_;
    decoder_->threadsRequested =
        videoDecodingThreads(processorCount(), decoder_->supportsThreadedDecoding(), threadsAllowed_);

    currentFrame_ = -1;
    failedDecodes_ = 0;
    bool opened = false;
    if (decoder_->decodeNext(lowestTarget) && decoder_->frameInfo().valid) {
        opened = decoder_->currentFrame() && decoder_->frameInfo().pixelFormat != AV_PIX_FMT_NONE;
        if (opened) framesDecodable_ = true;
        info_.interlaced = decoder_->frameInfo().interlaced;
        info_.topFieldFirst = decoder_->frameInfo().topFieldFirst;
        currentFrame_ = 0;
    }

    const VideoStreamInfo& stream = decoder_->streamInfo();
    info_.width = stream.width;
    info_.height = stream.height;
    info_.hasAlpha = stream.hasAlpha;
    info_.rotation = stream.rotation;
    const int32_t aspect = aspectClass(stream.displayAspect);
    // info_ numbers the classes the other way round: 4:3, class 1, is stored as 2, and 16:9, class
    // 2, as 1.
    info_.aspectClass = aspect == 1 ? 2 : aspect == 2 ? 1 : 0;
    const VideoRational rate = stream.frameRate;
    if (rate.numerator != 0 && rate.denominator != 0) {
        info_.frameRate = static_cast<double>(rate.numerator) / rate.denominator;
        frameDuration_ = rate.denominator * t::videoTimeUnit / rate.numerator;
    } else {
        // Frame indices and times still need a rate to convert by.
        info_.frameRate = t::defaultVideoFrameRate;
        frameDuration_ = t::videoTimeUnit / t::defaultVideoFrameRate;
    }
    // A negative rate from the file gives no frames that could be told apart.
    if (!(frameDuration_ > 0)) frameDuration_ = t::videoTimeUnit / t::defaultVideoFrameRate;
    // Divides by the duration, so it has to follow the check that made it positive.
    frameScale_ = t::frameScaleConstant / frameDuration_;
    info_.rateNumerator = rate.numerator;
    info_.rateDenominator = rate.denominator;
    info_.frameCount = static_cast<int32_t>(std::min<int64_t>(decoder_->frameCount(), INT32_MAX));
    info_.codecName = videoCodecName(stream.codecId);
    info_.loopDuration = 0;
    cursorFrame = -1;
    return opened;
}

// The cast drops the fraction, so the part of a frame added first decides which times near a
// boundary count as the next index. Callers handle AV_NOPTS_VALUE beforehand, as it would come out
// as frame 0.
int32_t VideoObject::frameIndexOf(int64_t time) const {
    return std::max(
        0, truncated<int32_t>((static_cast<double>(time) + frameDuration_ * t::frameTimeFactor) * frameScale_));
}

// Tries the exact time, then a shifted one, then the last frame the decoder reported. index is
// changed to that last frame, so the caller goes on with the index that was sought.
bool VideoObject::seekFrame(int32_t& index) {
    VideoDecoder& decoder = *decoder_;
    // With a frameDuration_ of 40000, index 50 asks for time 2000000.
    auto timeOf = [&](int32_t i, double offset) { return truncated<int64_t>(i * frameDuration_ + offset); };
    bool ok = decoder.seekTo(timeOf(index, 0));
    if ((!ok || !decoder.currentFrame()) && !decoder.ended()) ok = decoder.seekTo(timeOf(index, t::seekRetryOffset));
    if ((!ok || !decoder.currentFrame()) && decoder.ended()) {
        // Past the end: the last frame the decoder saw is the last one there is.
        const int64_t last = decoder.frameInfo().time;
        if (last == AV_NOPTS_VALUE) return false;
        index = frameIndexOf(last);
        ok = decoder.seekTo(timeOf(index, 0));
        // seekToFrame lowers later requests beyond this index to it; a value of 0 sets no limit.
        if (ok) lastFrame_ = index;
    }
    return ok && decoder.currentFrame();
}

bool VideoObject::seekToFrame(int32_t index) {
    if (!decoder_) return false;
    index = std::max(index, 0);
    if (lastFrame_ > 0 && index > lastFrame_) index = lastFrame_;
    const int64_t window = truncated<int64_t>(t::forwardWindowSeconds * t::videoTimeUnit * frameScale_);
    bool ok = true;
    // Without a current frame the decoder's place is not known: only a seek finds a frame then.
    if (currentFrame_ >= 0 && currentFrame_ <= index && index <= currentFrame_ + window) {
        // Going from 10 to 13 decodes 11 and 12 with highestTarget and 13 with lowestTarget. A
        // request for the current frame decodes nothing.
        while (ok && index > currentFrame_) {
            ++currentFrame_;
            // Frames before the wanted one are decoded only, never taken out of the decoder.
            ok = decoder_->decodeNext(currentFrame_ < index ? highestTarget : lowestTarget);
        }
        ok = ok && decoder_->currentFrame();
        // The counter moved before the failed decode, so it no longer tells the decoder's place;
        // -1 makes the next request seek.
        if (!ok) currentFrame_ = -1;
    } else {
        ok = seekFrame(index);
        if (!ok) {
            currentFrame_ = -1;
        } else {
            const int64_t time = decoder_->frameInfo().time;
            // A seek may land on another frame than the one asked for, so the frame's own time
            // decides where it has one.
            currentFrame_ = time == AV_NOPTS_VALUE ? index : frameIndexOf(time);
        }
    }
    if (ok) {
        failedDecodes_ = 0;
        return true;
    }
    return hardwareFallback(index);
}

// Switches to software after repeated failures in a row and asks for the same index again. The
// nested seekToFrame cannot start another switch, because the slot is gone and the first test then
// returns false.
bool VideoObject::hardwareFallback(int32_t index) {
    if (decoder_->atEnd() || !framesDecodable_ || !hardwareInUse_) return false;
    ++failedDecodes_;
    currentLogger()->log(t::logFailedDecode + intToStr(failedDecodes_));
    // A limit of 3 would let three failures pass and switch on the fourth.
    if (failedDecodes_ <= t::failedDecodeLimit) return false;
    currentLogger()->log(t::logSoftwareFallback);
    decoder_.reset();
    releaseSlot();
    framesDecodable_ = false;
    // If the seek fails, no decoder is left and later seeks and reads return false.
    if (!tryDecode([&] { stream_->seek(startPosition_); })) return false;
    return open() && seekToFrame(index);
}

void VideoObject::releaseSlot() {
    if (!hardwareInUse_) return;
    releaseHardwareDecoderSlot();
    hardwareInUse_ = false;
}

bool VideoObject::readFramePlanes(MediaSurface* surface) {
    if (!decoder_ || !surface) return false;
    if (!frameToImagePlanes(surface, decoder_->currentFrame(), decoder_->frameInfo().pixelFormat, planeScaler_))
        return false;
    surface->commit();
    return true;
}

bool VideoObject::readFrameBitmap(RowImage* bitmap) {
    if (!decoder_ || !bitmap) return false;
    return frameToBitmap32(bitmap, decoder_->currentFrame(), decoder_->frameInfo().pixelFormat, bitmapScaler_);
}

String VideoObject::pixelFormatName() const {
    return videoPixelFormatName(decoder_ ? decoder_->frameInfo().pixelFormat : AV_PIX_FMT_NONE);
}

// The decoder goes before the stream it reads from, and before the slot, so that no other video
// takes the slot while this hardware decoder still exists.
void VideoObject::teardown() {
    planeScaler_.reset();
    bitmapScaler_.reset();
    decoder_.reset();
    if (ownsStream_) RefCountedObject::free(stream_);
    stream_ = nullptr;
    releaseSlot();
    MediaObject::teardown();
}

Ref<MediaObject> createVideoObject(Stream* stream, bool ownsStream, const String& name, bool hardwareWanted,
                                   bool threadsWanted) {
    if (!stream) return nullptr;
    Ref<VideoObject> video;
    // A stream that fails while the object is made gives no object; the object released an owned one.
    if (!tryDecode([&] { video = VideoObject::create(stream, ownsStream, name, hardwareWanted, threadsWanted); }) ||
        !video->decoder())
        return nullptr;
    return video;
}

void startVideoObjectModule() {
    // Each start needs its stop: a second start in a row would remember createVideoObject itself
    // and lose the earlier factory.
    previousFactory = mediaFactory;
    mediaFactory = createVideoObject;
}

void stopVideoObjectModule() {
    mediaFactory = previousFactory;
    previousFactory = nullptr;
}

} // namespace zt
