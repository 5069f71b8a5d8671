#pragma once
// A linear gradient as the rasterizer paints it: a table of 1025 colours indexed by how far a
// pixel lies along the gradient's direction from its origin.
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/geometry/vectors.h"

namespace zt {

constexpr int32_t gradientTableLast = 1024;

// Built by the gradient's owner: index = ((x - x0) * c1 - (y - y0) * c0) * scale.
struct LinearGradient {
    float x0 = 0;
    float y0 = 0;
    float c0 = 0;
    float c1 = 0;
    double scale = 0;
    Color table[gradientTableLast + 1] = {};
};

// The table entry at the index of point, rounded to nearest (ties to even) in 64 bits and
// clamped to 0..1024; a NaN index gives entry 0.
Color sampleLinearGradient(const LinearGradient& gradient, Vec2 point);

} // namespace zt
