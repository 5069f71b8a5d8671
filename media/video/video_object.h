#pragma once
// VideoObject: the media object of video files. It opens a VideoDecoder on the stream, fills the
// media information and makes frames current by index, decoding forward to frames close ahead
// and seeking to the others. It decides hardware and threaded decoding, holds one of the few
// hardware-decoding slots while it decodes in hardware, and goes on in software when a hardware
// open fails or hardware decoding keeps failing.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "media/core/media_object.h"
#include "media/video/frame_scaler.h"
#include "media/video/video_decoder.h"

namespace zt {

class VideoObject : public MediaObject {
public:
    // stream must not be null. Without a decoder afterwards the object has given up: an owned
    // stream is released already.
    static Ref<VideoObject> create(Stream* stream, bool ownsStream, const String& name, bool hardwareWanted,
                                   bool threadsWanted);

    bool seekToFrame(int32_t index) override;
    bool readFramePlanes(MediaSurface* surface) override;
    bool usesHardwareDecoding() const override { return hardwareInUse_; }
    bool readFrameBitmap(RowImage* bitmap) override;
    String pixelFormatName() const override;

    VideoDecoder* decoder() const { return decoder_.get(); }
    int32_t currentFrame() const { return currentFrame_; }
    int32_t lastFrame() const { return lastFrame_; }
    bool framesDecodable() const { return framesDecodable_; }
    int32_t failedDecodes() const { return failedDecodes_; }
    double frameDuration() const { return frameDuration_; }
    // The frame index the media source's frame cursor keeps here; -1 after every open.
    int32_t cursorFrame = -1;

protected:
    void teardown() override;

private:
    VideoObject() = default;
    bool open();
    // The seek of a request, with its retries; false without a frame.
    bool seekFrame(int32_t& index);
    bool hardwareFallback(int32_t index);
    void releaseSlot();
    int32_t frameIndexOf(int64_t time) const;

    String name_;
    int64_t startPosition_ = 0;
    Stream* stream_ = nullptr;
    bool ownsStream_ = false;
    bool hardwareInUse_ = false;
    bool framesDecodable_ = false;
    int32_t failedDecodes_ = 0;
    bool threadsAllowed_ = false;
    Ref<VideoDecoder> decoder_;
    double frameDuration_ = 0;
    double frameScale_ = 0;
    int32_t currentFrame_ = -1;
    int32_t lastFrame_ = 0;
    Ref<FrameScaler> planeScaler_;
    Ref<FrameScaler> bitmapScaler_;
};

// The media factory of video: null for a null stream and for a stream that does not open.
Ref<MediaObject> createVideoObject(Stream* stream, bool ownsStream, const String& name, bool hardwareWanted,
                                   bool threadsWanted);

// The process-wide hardware-decoding slots: false when all are held.
bool acquireHardwareDecoderSlot();
void releaseHardwareDecoderSlot();
int32_t hardwareDecoderSlotsInUse();

// The threads a decoder is asked for: the processors when the codec gains from threads and the
// owner allows them, else 1 (8 processors give fewer, leaving room for the rest of the program).
int32_t videoDecodingThreads(int32_t processors, bool codecSupportsThreads, bool threadsAllowed);
// The short name of a codec family, and the name of a pixel format (-1: none).
String videoCodecName(int32_t codecId);
String videoPixelFormatName(int32_t pixelFormat);

// Installs createVideoObject as the media factory, and puts back the one it found.
void startVideoObjectModule();
void stopVideoObjectModule();

} // namespace zt
