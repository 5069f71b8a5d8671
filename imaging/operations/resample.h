#pragma once
// Scaling a picture into another of the same format and any size: separable linear
// interpolation in 1/256 steps, corner-aligned (the first and last source pixels land on the
// first and last target pixels).
#include <cstdint>
#include <vector>

#include "imaging/pictures/image.h"
#include "imaging/pictures/image_row_access.h"

namespace zt {

struct ResampleTap {
    uint16_t tapIndex; // the left source pixel
    int16_t tapWeight; // 0..256, the weight of its right neighbour
};

// The tap index is 16 bits wide: sources wider than this are refused.
constexpr int32_t maxResampleSourceWidth = 65536;

// Taps for dstCount target pixels over srcCount source pixels; the last target pixel is exactly
// the last source pixel and no tap reads past it.
void buildTaps(std::vector<ResampleTap>& taps, int32_t dstCount, int32_t srcCount);

// Fills dst from src. False, leaving dst alone, unless both share one format of 8, 24 or 32 bits
// per pixel, both are row images or bitmaps, and src is at most maxResampleSourceWidth wide.
bool resampleImage(Image* dst, Image* src);
// The per-depth workers: 1..8, 17..24 and 25..32 bits per pixel on both sides.
void resampleRows8(const ImageRowAccess& dst, const ImageRowAccess& src);
void resampleRows24(const ImageRowAccess& dst, const ImageRowAccess& src);
void resampleRows32(const ImageRowAccess& dst, const ImageRowAccess& src);

// out := this + (next - this) x weight / 256 over count bytes, weight 0..256.
using RowLerp = void (*)(uint8_t* out, const uint8_t* next, const uint8_t* row, int32_t count, int32_t weight);
extern RowLerp rowLerpHook;
// The packed blend the hook is set to: two bytes of each 32-bit word per multiplication, by the
// widest kernel the processor runs (resample_kernels.h).
void packedRowLerp(uint8_t* out, const uint8_t* next, const uint8_t* row, int32_t count, int32_t weight);

void startResampleModule();
void stopResampleModule();

} // namespace zt
