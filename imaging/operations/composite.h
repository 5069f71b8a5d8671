#pragma once
// Laying one 32-bit straight-alpha picture over another with the source-over rule and correct
// output alpha, through a table of precomputed weights and fixed-point reciprocals.
#include <cstdint>

#include "imaging/pictures/image.h"

namespace zt {

struct BlendEntry {
    int32_t outAlpha;
    int32_t destWeight;
    int32_t reciprocal; // 2^20 / outAlpha, rounded; 0 when outAlpha is 0
};

// 65 536 entries indexed by destination alpha x 256 + source alpha, built on first use.
const BlendEntry* blendTable();

// Blends count source pixels (blue, green, red, alpha) onto count destination pixels.
void blendRow(uint8_t* dst, const uint8_t* src, int32_t count);
// Blends the width x height rectangle of src at (srcX, srcY) onto dst at (dstX, dstY), both
// 32-bit row images, clipped against both; false when nothing is left.
bool compositeImageRect(Image* dst, int32_t dstX, int32_t dstY, int32_t width, int32_t height, Image* src, int32_t srcX,
                        int32_t srcY);

// Frees the table at the end of the run.
void stopCompositeModule();

} // namespace zt
