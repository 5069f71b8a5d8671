#pragma once
// 16.16 fixed point: the high 16 bits are the integer part, the low 16 bits the fraction.
// Picture sampling uses it for positions: the integer part selects a sample and the fraction is
// the weight of the next one.
#include <cstdint>

#include "drawing/geometry/vectors.h"

namespace zt {

// Two 16.16 values, x first.
struct FixedVec2 {
    int32_t x = 0;
    int32_t y = 0;
};

// The platform's FIXED record (16-bit fraction, then 16-bit integer part) read as one signed
// little-endian 32-bit value.
float fixedToFloat(int32_t fixed);
// rint(x * scale - offset) in single precision (scale and offset in drawing/drawing_constants.h),
// so that the integer part never exceeds the position's. Saturates; NaN gives 0.
int32_t floatToFixed(float x);
FixedVec2 vec2ToFixed(Vec2 v);

// Rounded to nearest with ties to even, saturated to the int32 range, NaN giving 0: document and
// skin values reach these conversions, and an out-of-range conversion is undefined in C++. Floats
// convert exactly, so one function serves both precisions.
int32_t roundToInt32(double x);
// The integer part (toward zero), saturated to the int32 range, NaN giving 0: what geometry keeps
// of a float position or level.
int32_t truncateToInt32(double x);
// Clamped to the int32 range: sums of widths and pen positions of long texts.
int32_t saturateToInt32(int64_t v);

// x rounded to nearest, ties to even, as rint does in the default rounding mode, for |x| below
// 2^51 (callers bound it): adding and taking away 1.5 * 2^52 leaves no fraction, and costs no
// library call in the rasterizer's inner loops.
constexpr double roundHalfEvenLimit = 2251799813685248.0;
inline double roundHalfEven(double x) {
    constexpr double shift = 6755399441055744.0;
    return (x + shift) - shift;
}

} // namespace zt
