#pragma once
// The 32-bit operations the nine-patch pieces draw with: a colour fill with alpha, same-size
// blending and bilinear stretched blending of one picture onto another. Pictures are Bitmaps or
// RowImages in bgra32Format (straight alpha); every pixel lands through blendPixel.
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/geometry/rectangles.h"
#include "imaging/pictures/image.h"

namespace zt {

// Every pixel of rect (cut to the picture) equals its top-left one; false when nothing is left.
bool isUniformRect(Image* picture, const Rect& rect);
// rect cut to the picture: an opaque colour is stored, one of alpha 0 changes nothing, any other
// is blended into each pixel.
void fillRectArgb(Image* picture, const Rect& rect, Color color);
// Blends the width x height source pixels at (sourceX, sourceY) onto dest at (x, y), only where
// dest lies inside clip. The caller keeps the source pixels it reaches inside source.
void blendImageRect(Image* dest, Image* source, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                    int32_t sourceY, const Rect& clip);
// Stretches sourceRect of source over destRect with bilinear weights in 1/65 536 steps (the
// corner pixels of both rectangles meet) and blends it onto dest, only inside clip. Source columns
// and rows past sourceRect's far side or the picture repeat the last one.
void stretchBlendRect(Image* dest, Image* source, const Rect& destRect, const Rect& sourceRect, const Rect& clip);

} // namespace zt
