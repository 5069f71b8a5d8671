#pragma once
// The outline of a stroked polyline: the polyline offset by half the width to one side going
// forward and to the other coming back, consecutive segments joined by straight connections
// between their offset ends.
#include <cstdint>

#include "drawing/geometry/vectors.h"
#include "drawing/raster/edge_list.h"

namespace zt {

// Adds the outline of points[0..count - 1] to edges. A closed polyline becomes two figures, the
// outer and the inner offset in opposite directions, which the non-zero rule fills as a ring;
// an open one becomes one figure around it.
void addStrokeOutline(EdgeList& edges, const Vec2* points, int32_t count, float width, bool closed);

} // namespace zt
