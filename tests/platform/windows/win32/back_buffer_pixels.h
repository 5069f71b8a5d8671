#pragma once
// A painter's 24-bit back buffer as 0xRRGGBB words, the top row first, to compare with what a
// window shows.
#include <cstdint>
#include <vector>

#include "drawing/painter/painter.h"

namespace zt::test {

inline std::vector<uint32_t> backBufferPixels(Painter* painter) {
    RowImage* image = painter->target()->backBuffer();
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < image->height(); ++y)
        for (int32_t x = 0; x < image->width(); ++x) {
            const uint8_t* p = image->row(y) + 3 * x;
            pixels.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    return pixels;
}

} // namespace zt::test
