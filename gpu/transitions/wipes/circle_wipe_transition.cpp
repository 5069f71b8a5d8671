#include "gpu/transitions/wipes/circle_wipe_transition.h"

#include <cmath>
#include <numbers>

namespace zt {

CircleWipeTransition::CircleWipeTransition(float xFraction, float yFraction, bool drawsOld)
    : WipeTransition(xFraction, yFraction) {
    drawsOldPicture = drawsOld;
}

void CircleWipeTransition::computeReach() {
    const Vec2 farthest = farthestEdges();
    const Vec2 gap = gapToRect();
    maxDistance_ = std::hypot(farthest.x, farthest.y);
    minDistance_ = std::hypot(gap.x, gap.y);
    segmentCount_ = minDistance_ > 0 ? circleWipeOutsideSegmentCount : circleWipeSegmentCount;
    setReach(maxDistance_ - minDistance_ + featherWidth());
}

void CircleWipeTransition::emitBand(float from, float to, float levelFrom, float levelTo, int32_t index) {
    const float inner = from + minDistance_;
    const float outer = to + minDistance_;
    const Vec2 centre = origin();
    const int32_t count = segmentCount_;
    const double step = 2 * std::numbers::pi / count;
    // Angles are counted in steps and taken modulo the full turn, so the last triangle lands
    // exactly on the start points and the ring closes without a seam.
    const auto innerPoint = [&](int32_t steps) { return polarPoint(centre, inner, (steps % count) * step, levelFrom); };
    const auto outerPoint = [&](int32_t steps) { return polarPoint(centre, outer, (steps % count) * step, levelTo); };
    const bool even = index % 2 == 0;
    int32_t innerSteps = even ? 0 : 1;
    int32_t outerSteps = even ? 1 : 0;
    // With no inner radius the inner edge is the centre and its triangles have no area: a fan.
    const bool fan = inner == 0;
    for (int32_t k = 1; k <= count; ++k) {
        // The edge behind advances by two steps: the inner one on odd triangles of even rings.
        const bool innerAdvances = (k % 2 == 1) == even;
        if (innerAdvances) {
            if (!fan) emitTriangle({innerPoint(innerSteps), outerPoint(outerSteps), innerPoint(innerSteps + 2)});
            innerSteps += 2;
        } else {
            emitTriangle({innerPoint(innerSteps), outerPoint(outerSteps), outerPoint(outerSteps + 2)});
            outerSteps += 2;
        }
    }
}

} // namespace zt
