/*
 * Rescales points about a pair of matching anchors, one in each rectangle, which the constructor
 * works out once together with the two scale factors. Mapping a triangle then maps its three
 * vertices independently.
 */
#include "gpu/transitions/placement_map.h"

#include "foundation/core/assert.h"

namespace zt {

Vec2 pointAtFractions(const Rect& rect, Vec2 fractions) {
    return Vec2{static_cast<float>(rect.left + rect.width() * static_cast<double>(fractions.x)),
                static_cast<float>(rect.top + rect.height() * static_cast<double>(fractions.y))};
}

PlacementMap::PlacementMap(const Rect& from, const Rect& to, Vec2 fixedPoint)
    : fromAnchor_(pointAtFractions(from, fixedPoint))
    , toAnchor_(pointAtFractions(to, fixedPoint)) {
    ZT_ASSERT(!from.isEmpty(), "placement mapped from an empty rectangle");
    // Only the source size is a divisor, so an empty target merely gives scale 0. With widths 200
    // and 100 the scale is 0.5, and a point 40 right of the source anchor lands 20 right of the
    // target's.
    scaleX_ = static_cast<double>(to.width()) / from.width();
    scaleY_ = static_cast<double>(to.height()) / from.height();
}

Vec3 PlacementMap::map(const Vec3& point) const {
    return Vec3{static_cast<float>((static_cast<double>(point.x) - fromAnchor_.x) * scaleX_ + toAnchor_.x),
                static_cast<float>((static_cast<double>(point.y) - fromAnchor_.y) * scaleY_ + toAnchor_.y), point.z};
}

TriangleVertices PlacementMap::map(const TriangleVertices& triangle) const {
    return {map(triangle[0]), map(triangle[1]), map(triangle[2])};
}

} // namespace zt
