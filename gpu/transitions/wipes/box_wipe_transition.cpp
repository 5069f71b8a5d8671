#include "gpu/transitions/wipes/box_wipe_transition.h"

#include <algorithm>

namespace zt {

void BoxWipeTransition::computeReach() {
    const double w = rect().width();
    const double h = rect().height();
    // Vertical distances count as horizontal ones times q.
    const double q = w / h;
    const Vec2 gap = gapToRect();
    const double gapX = gap.x;
    const double gapY = gap.y * q;
    // The box first touches the rectangle when it reaches the nearer gap on both axes, that is
    // the larger of the two; from there it needs the width more to pass the far side. (Starting
    // from the smaller gap would leave the far corner uncovered at the end.)
    minDistance_ = static_cast<float>(std::max(gapX, gapY));
    double distance = w;
    if (gapX == 0 && gapY == 0) {
        const Vec2 farthest = farthestEdges();
        distance = std::max(static_cast<double>(farthest.x), farthest.y * q);
    }
    setReach(static_cast<float>(distance + featherWidth()));
    aspect_ = h / w;
}

void BoxWipeTransition::emitBand(float from, float to, float levelFrom, float levelTo, int32_t) {
    const auto a = static_cast<float>(aspect_);
    // Corners of the box of half-width 1 clockwise from the top left: the strips between
    // neighbouring corners are the top, right, bottom and left ones.
    const std::array<Vec2, 4> corners{Vec2{-1, -a}, Vec2{1, -a}, Vec2{1, a}, Vec2{-1, a}};
    emitCornerRing(corners, from + minDistance_, to + minDistance_, levelFrom, levelTo);
}

} // namespace zt
