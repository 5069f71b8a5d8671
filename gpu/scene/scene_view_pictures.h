#pragma once
// The choices the scene view's picture and video drawing makes from its parameters: which pixel
// program draws them and with which field constant. drawImage and drawSurface follow these, and
// the tests read them as tables.
#include <cstdint>

#include "drawing/geometry/vectors.h"

namespace zt {

// The program of a picture: auxiliary mode 1 or 2 reads the mask textures, premultiplied (the
// source or its texture) picks the premultiplied variant; -1 for none (mode 0, straight alpha).
int32_t imageProgramIndex(uint8_t auxMode, bool premultiplied);

// The YUV program of a planar video surface: the field programs for modes 1 and 2, the mask
// variants with maskFlag. yuvMode must be 0..2.
int32_t surfaceProgramIndex(uint8_t yuvMode, bool masked);
// c2.xy of the field programs: which field (0 or 1) and its row offset.
Vec2 yuvFieldConstant(uint8_t yuvMode);

// Vertex alpha of an opacity: the fraction is dropped.
uint8_t opacityAlpha(double opacity);
// Vertex alpha of a factor: rounded to nearest, ties to even.
uint8_t roundedAlpha(double factor);

} // namespace zt
