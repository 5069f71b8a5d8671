/*
 * Turns a float level into a byte: 254.9 gives 254, 300 gives 255.
 */
#include "gpu/mesh/grid_cell.h"

#include "drawing/geometry/fixed_point.h"

namespace zt {

uint8_t cellLevelByte(float level) {
    const int32_t whole = truncateToInt32(level);
    return static_cast<uint8_t>(whole < 0 ? 0 : whole > 255 ? 255 : whole);
}

} // namespace zt
