#pragma once
// MediaInfo: what a media object tells of itself once it is open. Every MediaObject keeps one,
// and the media registry keeps a copy per medium it opened.
#include <cstdint>

#include "foundation/core/types.h"

namespace zt {

struct MediaInfo {
    int32_t width = 0;
    int32_t height = 0;
    // 0 square pixels; 1 and 2 the two non-square classes the video object tells apart.
    uint8_t aspectClass = 0;
    bool interlaced = false;
    bool topFieldFirst = false;
    double frameRate = 0;
    // The frame rate as a fraction; both 0 when the stream gives none.
    int32_t rateNumerator = 0;
    int32_t rateDenominator = 0;
    bool hasAlpha = false;
    // One pass of an animated picture in ms; 0 for video.
    int32_t loopDuration = 0;
    int32_t frameCount = 0;
    // A short name of the coding family.
    String codecName;
    // Display rotation in degrees: 0, 90, 180 or 270.
    int32_t rotation = 0;
};

} // namespace zt
