#pragma once
// Small whole-picture operations of the toolkit and the document view.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "imaging/pictures/image.h"

namespace zt {

// The fourth byte of every pixel in rect (cut to the picture) becomes alpha; 4-byte pixels only.
// Stops when the picture's progress handler says so.
void setAlphaInRect(Image* picture, const Rect& rect, uint8_t alpha);
// The first three bytes of every 4-byte pixel become their average; other pictures stay as they are.
void greyscaleImage(Image* picture);
// The same, with alpha divided by 4.
void greyscaleFadedImage(Image* picture);
// False for null; true without alpha or when every pixel is fully opaque.
bool isOpaqueImage(Image* picture);
// For a bgra32 picture: alpha from the brightest channel, colour lightened by how saturated it is;
// grey pixels get a fixed colour.
void alphaFromBrightness(Image* picture);
// Repeats sourceRect of source over destRect, clipped to clipRect, with tiles aligned to destRect's
// top-left corner; both pictures of 4 bytes per pixel, dest a row image.
void tileImageRect(Image* dest, Image* source, const Rect& destRect, const Rect& sourceRect, const Rect& clipRect);

} // namespace zt
