#pragma once
// Stretching a 32-bit picture into a rectangle of another with bilinear weights in 1/65536
// steps, corner-aligned: the first and last target columns (and rows) take the first and last
// source columns (and rows) exactly.
#include "drawing/color/color.h"
#include "drawing/geometry/rectangles.h"
#include "imaging/pictures/row_image.h"

namespace zt {

// Fills dstRect of dst (cut to dst) from srcRect of src, both bgra32Format. Every channel,
// alpha too, is interpolated along rows and then between them, each step truncated; results of
// alpha 0 become background.
void stretchBitmapBilinear(RowImage* dst, RowImage* src, const Rect& dstRect, const Rect& srcRect, Color background);

} // namespace zt
