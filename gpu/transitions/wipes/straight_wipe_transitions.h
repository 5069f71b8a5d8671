#pragma once
// The straight wipes: a front parallel to one side of the rectangle moves away from the origin
// in both directions at once (one direction only does anything when the origin is on an edge).
// The factory sets drawsOldPicture for the closing ones.
#include "gpu/transitions/wipes/wipe_transition.h"

namespace zt {

// Distance: horizontal distance from the origin's x; bands span the rectangle's height.
class HorizontalWipeTransition : public WipeTransition {
public:
    HorizontalWipeTransition(float xFraction, float yFraction)
        : WipeTransition(xFraction, yFraction) {}

protected:
    void computeReach() override;
    void emitBand(float from, float to, float levelFrom, float levelTo, int32_t index) override;
};

// Distance: vertical distance from the origin's y; bands span the rectangle's width.
class VerticalWipeTransition : public WipeTransition {
public:
    VerticalWipeTransition(float xFraction, float yFraction)
        : WipeTransition(xFraction, yFraction) {}

protected:
    void computeReach() override;
    void emitBand(float from, float to, float levelFrom, float levelTo, int32_t index) override;
};

} // namespace zt
