#include "drawing/raster/linear_gradient.h"

#include "drawing/geometry/fixed_point.h"

namespace zt {

Color sampleLinearGradient(const LinearGradient& gradient, Vec2 point) {
    const double index =
        ((double(point.x) - gradient.x0) * gradient.c1 - (double(point.y) - gradient.y0) * gradient.c0) *
        gradient.scale;
    // Clamped before it is rounded, which picks the same entry; NaN fails both tests and lands on
    // entry 0.
    if (!(index > 0)) return gradient.table[0];
    if (!(index < gradientTableLast)) return gradient.table[gradientTableLast];
    return gradient.table[static_cast<int32_t>(roundHalfEven(index))];
}

} // namespace zt
