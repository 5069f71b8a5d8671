#pragma once
// What the video decoder reports: the chosen stream's information and the state of the last
// decoded frame, and the tests its owner makes of them before asking for hardware decoding or
// decoding threads.
#include <cstdint>

#include "foundation/core/types.h"
#include "media/ffmpeg/ffmpeg_headers.h"
#include "media/media_texts.h"

namespace zt {

struct VideoRational {
    int32_t numerator = 0;
    int32_t denominator = 1;
};

struct VideoStreamInfo {
    // The stream's tag of mediaTexts::streamLabelKey.
    String streamLabel;
    int32_t codecId = 0;
    String codecName;
    // In the stream's time base and in microseconds; -1 when unknown.
    int64_t startTime = -1;
    int64_t startTimeUs = -1;
    int64_t duration = -1;
    int64_t durationUs = -1;
    int32_t bitRate = -1;
    // The coded picture size.
    int32_t height = -1;
    int32_t width = -1;
    float sampleAspect = mediaTexts::aspectUnset;
    float displayAspect = mediaTexts::aspectUnset;
    VideoRational sampleAspectRatio;
    VideoRational displayAspectRatio;
    int32_t pixelFormat = -1;
    VideoRational frameRate;
    bool hasAlpha = false;
    // Degrees clockwise, 0..359.
    int32_t rotation = 0;
};

struct VideoFrameInfo {
    int32_t pixelFormat = -1;
    int32_t width = -1;
    int32_t height = -1;
    bool keyFrame = false;
    bool interlaced = false;
    bool topFieldFirst = false;
    int32_t pictureType = 0;
    // Microseconds from the stream start; AV_NOPTS_VALUE for a frame without a time.
    int64_t time = AV_NOPTS_VALUE;
    int64_t packetDts = AV_NOPTS_VALUE;
    int64_t packetPts = AV_NOPTS_VALUE;
    int32_t packetStreamIndex = -1;
    int64_t packetPosition = -1;
    bool valid = false;
};

// 1 for a display aspect of the first ratio (4:3), 2 for the second (16:9), else 0.
int32_t aspectClass(float displayAspect);
// H.264, VP9 and HEVC from a pixel rate on; a stream of unknown rate counts at the default rate.
bool qualifiesForHardwareDecoding(const VideoStreamInfo& info);
// The codecs whose decoders gain from threads.
bool qualifiesForThreadedDecoding(const VideoStreamInfo& info);

} // namespace zt
