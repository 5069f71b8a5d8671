#pragma once
// Translucent rectangles and frames painted straight into 24-bit or premultiplied 32-bit
// pictures, and the picture of either kind a style image is drawn into.
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "imaging/pictures/bitmap.h"

namespace zt {

// Premultiplied bgra32 when withAlpha, else bgr24.
Ref<Bitmap> createBitmapForAlpha(int32_t width, int32_t height, bool withAlpha);
// Source-over of color onto rect (cut to the picture): nothing for alpha 0, a plain fill for an
// opaque colour. The picture is bgr24 or premultiplied bgra32; any other format is an assertion.
void fillRectBlended(Bitmap* picture, const Rect& rect, Color color);
// A frame inside rect, dx wide at the sides and dy high at the top and bottom: the top band,
// the left and right bands between, then the bottom band.
void fillRectFrame(Bitmap* picture, const Rect& rect, int32_t dx, int32_t dy, Color color);

} // namespace zt
