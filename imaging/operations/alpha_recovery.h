#pragma once
// Rebuilding an alpha channel for pictures the system can only draw opaquely (drawn once over
// black and once over white), and straight colour from premultiplied colour, all with one
// shared reciprocal table.
#include <array>
#include <cstdint>

#include "drawing/color/color.h"
#include "imaging/pictures/image.h"

namespace zt {

// Entry 0 is 256, entry i is 65280 div i.
const std::array<int32_t, 256>& alphaReciprocals();

// img: the picture drawn over black (bgra32, straight or premultiplied); white: the same drawn
// over white (bgr24, same size). Writes alpha into img and leaves its colour premultiplied.
void recoverAlpha(Image* img, Image* white);
// As recoverAlpha for a bgra32 img, then divides colour by alpha; fully transparent pixels
// become fill.
void recoverAlphaUnpremultiplied(Image* img, Image* white, Color fill);
// Divides the colour of a bgra32 picture by its alpha in place; alpha 0 becomes fill.
void unpremultiplyImage(Image* img, Color fill);
// True when some pixel has alpha; allZero tells whether every pixel is 0.
bool analyzeAlpha(Image* img, bool& allZero);

} // namespace zt
