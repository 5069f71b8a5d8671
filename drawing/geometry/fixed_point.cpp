/*
 * Converts between floats and 16.16 fixed point, and narrows wide values to int32 without
 * overflow. Conversion to fixed point goes through roundToInt32 and so shares its NaN and range
 * rules.
 */
#include "drawing/geometry/fixed_point.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "drawing/drawing_constants.h"

namespace zt {

float fixedToFloat(int32_t fixed) {
    return static_cast<float>(fixed * (1.0 / 65536));
}

int32_t floatToFixed(float x) {
    return roundToInt32(x * fixedPointScale - fixedPointOffset);
}

FixedVec2 vec2ToFixed(Vec2 v) {
    return {floatToFixed(v.x), floatToFixed(v.y)};
}

int32_t roundToInt32(double x) {
    if (std::isnan(x)) return 0;
    const double rounded = std::nearbyint(x);
    // Tested after rounding, because 2147483647.5 is in range before it and rounds up to
    // 2147483648.
    if (rounded >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (rounded < -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

int32_t truncateToInt32(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    // One lower than the rounding limit: -2147483648.5 still truncates to the int32 minimum.
    if (x <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

int32_t saturateToInt32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace zt
