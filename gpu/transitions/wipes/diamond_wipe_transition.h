#pragma once
// DiamondWipeTransition: a diamond around the origin grows over the rectangle. Distance: the
// Manhattan distance from the origin less minDistance, the Manhattan distance from the origin
// to the rectangle. Each band is four quads, one per quadrant.
#include "gpu/transitions/wipes/wipe_transition.h"

namespace zt {

class DiamondWipeTransition : public WipeTransition {
public:
    DiamondWipeTransition(float xFraction, float yFraction)
        : WipeTransition(xFraction, yFraction) {}

    float minDistance() const { return minDistance_; }

protected:
    void computeReach() override;
    void emitBand(float from, float to, float levelFrom, float levelTo, int32_t index) override;

private:
    float minDistance_ = 0;
};

} // namespace zt
