/*
 * Stateless tests on stream information: one sorts display aspects within a tolerance, the others
 * pick streams for hardware or threads from a shared codec list.
 */
#include "media/video/video_stream_info.h"

#include <cmath>

namespace zt {

namespace {

bool isHardwareCodec(int32_t codecId) {
    return codecId == AV_CODEC_ID_H264 || codecId == AV_CODEC_ID_VP9 || codecId == AV_CODEC_ID_HEVC;
}

} // namespace

int32_t aspectClass(float displayAspect) {
    namespace t = mediaTexts;
    if (displayAspect == t::aspectUnset) return 0;
    if (std::fabs(displayAspect - t::aspectFirstRatio) <= t::aspectTolerance) return 1;
    if (std::fabs(displayAspect - t::aspectSecondRatio) <= t::aspectTolerance) return 2;
    return 0;
}

bool qualifiesForHardwareDecoding(const VideoStreamInfo& info) {
    if (!isHardwareCodec(info.codecId)) return false;
    const VideoRational rate = info.frameRate;
    // A rate of 30000/1001 rounds to 30, so 1920 by 1080 gives 62208000 pixels a second.
    const int64_t framesPerSecond = rate.numerator != 0 && rate.denominator != 0
                                        ? std::llround(static_cast<double>(rate.numerator) / rate.denominator)
                                        : mediaTexts::hardwareDefaultRate;
    // Multiplied as doubles, so large sizes cannot overflow an integer; a pixel rate equal to the
    // limit does not qualify.
    return static_cast<double>(framesPerSecond) * info.width * info.height >
           static_cast<double>(mediaTexts::hardwarePixelRate);
}

bool qualifiesForThreadedDecoding(const VideoStreamInfo& info) {
    return isHardwareCodec(info.codecId) || info.codecId == AV_CODEC_ID_AV1;
}

} // namespace zt
