/*
 * Both wipes mirror each band about the origin and leave the splitting into triangles to emitQuad.
 * The reach is the distance to the farther edge plus the feather: with the origin on the left of a
 * rectangle 200 wide and a feather of 20 it is 220, so the opaque core ends at 200.
 */
#include "gpu/transitions/wipes/straight_wipe_transitions.h"

namespace zt {

void HorizontalWipeTransition::computeReach() {
    setReach(featherWidth() + farthestEdges().x);
}

void HorizontalWipeTransition::emitBand(float from, float to, float levelFrom, float levelTo, int32_t) {
    const float x = origin().x;
    const auto top = static_cast<float>(rect().top);
    const auto bottom = static_cast<float>(rect().bottom);
    // Levels go clockwise from the top left; on this side the outer edge is the left one, so
    // levelTo comes first.
    emitQuad(x - to, top, x - from, bottom, levelTo, levelFrom, levelFrom, levelTo);
    emitQuad(x + from, top, x + to, bottom, levelFrom, levelTo, levelTo, levelFrom);
}

void VerticalWipeTransition::computeReach() {
    setReach(featherWidth() + farthestEdges().y);
}

void VerticalWipeTransition::emitBand(float from, float to, float levelFrom, float levelTo, int32_t) {
    const float y = origin().y;
    const auto left = static_cast<float>(rect().left);
    const auto right = static_cast<float>(rect().right);
    emitQuad(left, y - to, right, y - from, levelTo, levelTo, levelFrom, levelFrom);
    emitQuad(left, y + from, right, y + to, levelFrom, levelFrom, levelTo, levelTo);
}

} // namespace zt
