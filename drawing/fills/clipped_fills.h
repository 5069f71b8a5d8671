#pragma once
// Rectangle fills cut to a clip rectangle: plain fills and the one-pixel bevel of the skins.
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/geometry/rectangles.h"
#include "imaging/pictures/bitmap.h"

namespace zt {

// Fills (left, top, right, bottom) cut to clip, without blending; nothing when that is empty.
void fillClippedRect(Bitmap* picture, int32_t left, int32_t top, int32_t right, int32_t bottom, Color color,
                     const Rect& clip);
// One-pixel bands inside rect: left and top in colorA, then right and bottom in colorB, so that
// colorA owns the top-left corner pixel and colorB the other three.
void fillBevelEdges(Bitmap* picture, const Rect& rect, Color colorA, Color colorB, const Rect& clip);

} // namespace zt
