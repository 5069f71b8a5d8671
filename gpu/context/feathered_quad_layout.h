#pragma once
// A quad with a ring around it that fades to transparent, for edges that should look smooth
// however the quad is turned: 16 points on a 4 x 4 grid, index 4 x row + column from the top
// left. Points 5, 6, 9 and 10 are the quad itself (top-left, top-right, bottom-left,
// bottom-right); the others, the ring, lie one pixel outside it on the screen along the
// feathered edges and on the inner corners elsewhere.
#include <cstdint>

#include "drawing/geometry/vectors.h"

namespace zt {

// The edges a feathered quad fades out on.
constexpr uint8_t featherLeft = 1;
constexpr uint8_t featherTop = 2;
constexpr uint8_t featherRight = 4;
constexpr uint8_t featherBottom = 8;
constexpr uint8_t featherAllEdges = 15;

constexpr int32_t featheredQuadPoints = 16;

struct FeatheredQuadLayout {
    Vec3 points[featheredQuadPoints];
    // In texture pixels; the ring repeats the coordinates of its nearest inner corner.
    Vec2 coordinates[featheredQuadPoints];
};

} // namespace zt
