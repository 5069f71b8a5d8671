#include "gpu/transitions/wipes/diamond_wipe_transition.h"

namespace zt {

void DiamondWipeTransition::computeReach() {
    const Vec2 gap = gapToRect();
    const Vec2 farthest = farthestEdges();
    minDistance_ = gap.x + gap.y;
    // The farthest point of the rectangle is the corner beyond both farther edges.
    setReach(farthest.x + farthest.y - minDistance_ + featherWidth());
}

void DiamondWipeTransition::emitBand(float from, float to, float levelFrom, float levelTo, int32_t) {
    // The diamond's corners: half-diagonals along the axes.
    static constexpr std::array<Vec2, 4> corners{Vec2{1, 0}, Vec2{0, 1}, Vec2{-1, 0}, Vec2{0, -1}};
    emitCornerRing(corners, from + minDistance_, to + minDistance_, levelFrom, levelTo);
}

} // namespace zt
