#pragma once
// Blending pictures and colours into 24-bit back buffers, row by row on raw row pointers. Every
// weight is in 1/256 steps and every division by 256 truncates toward zero, so a weight of 255
// (an opaque source pixel at full opacity) moves a channel 255/256 of the way.
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/geometry/rectangles.h"
#include "imaging/pictures/row_image.h"

namespace zt {

// The rect of dst (24-bit) from src (32-bit, alpha in the fourth byte) at (srcX, srcY): each
// pixel weighs f = its alpha when level >= 256, else alpha x level / 256; a weight of 0 leaves
// the pixel, any other moves each byte c to c + f x (s - c) / 256.
void blendImageWithAlpha(RowImage* dst, RowImage* src, const Rect& rect, int32_t srcX, int32_t srcY, int32_t level);
// The same from a 24-bit src at one weight: c + level x (s - c) / 256 (level 0..256).
void blendImageConstant(RowImage* dst, RowImage* src, const Rect& rect, int32_t srcX, int32_t srcY, int32_t level);
// Both assert before touching a pixel, in this order: that srcX and srcY are not negative, that
// the rectangle fits the source from there, and that it lies inside dst.

// rect (cut to the picture) of a 24-bit picture moved toward color by alpha / 256, the three
// bytes of each pixel toward the colour's channels in the picture's own channel order (bgr24 or
// rgb24).
void blendColorRect(RowImage* picture, const Rect& rect, Color color, int32_t alpha);

// The row kernels: count pixels of 3 bytes from count pixels of 4 bytes; bytes of 1 byte each.
void blendRowWithAlpha(uint8_t* dst, const uint8_t* src, int32_t count, int32_t level);
void blendBytesConstant(uint8_t* dst, const uint8_t* src, intptr_t count, int32_t level);

} // namespace zt
