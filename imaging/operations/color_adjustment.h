#pragma once
// Hue, saturation and lightness shifts of a rectangle of a 32-bit picture: skins tint their state
// images with them.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref_counted_object.h"
#include "imaging/pictures/image.h"

namespace zt {

// Hue, saturation and lightness on 0..255 scales; the hue in 256ths of a turn.
struct HslColor {
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t lightness = 0;
    bool operator==(const HslColor&) const = default;
};

// The standard HSL model, each value rounded to the nearest integer.
HslColor rgbToHsl(int32_t red, int32_t green, int32_t blue);
// Back to bytes blue, green, red.
void hslToRgb(const HslColor& hsl, uint8_t* bgr);

// Shifts the hue by hueDegrees and adds saturationDelta and lightnessDelta percent (of the 0..255
// scale, clamped) to every pixel of rect, cut to the picture; alpha stays. Nothing happens when
// all three are 0 or the picture is not bgra32Format (a Bitmap or a RowImage). After each row the
// paint-yield hook is asked with context, and the work stops when it answers false.
void adjustHueSaturationLightness(Image* picture, const Rect& rect, RefCountedObject* context, int32_t hueDegrees,
                                  int32_t saturationDelta, int32_t lightnessDelta);

} // namespace zt
