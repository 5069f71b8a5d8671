#pragma once
// PlacementMap: carries an effect's geometry from the rectangle it was laid out in to the
// placement rectangle it is drawn at. The effect's fixed point (fractions of the size) lands at
// the same fractional place, and offsets from it scale by the ratio of the widths and of the
// heights; the third coordinate is kept.
#include "drawing/geometry/rectangles.h"
#include "drawing/geometry/vectors.h"
#include "gpu/mesh/grid_cell.h"

namespace zt {

// The point at the fractions of the rectangle's width and height from its top-left corner. The
// geometry and the placement rectangle use the same arithmetic, so that equal rectangles map
// every point onto itself.
Vec2 pointAtFractions(const Rect& rect, Vec2 fractions);

class PlacementMap {
public:
    // from must not be empty.
    PlacementMap(const Rect& from, const Rect& to, Vec2 fixedPoint);

    Vec3 map(const Vec3& point) const;
    TriangleVertices map(const TriangleVertices& triangle) const;

private:
    Vec2 fromAnchor_;
    Vec2 toAnchor_;
    double scaleX_ = 1;
    double scaleY_ = 1;
};

} // namespace zt
