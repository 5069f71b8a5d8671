#pragma once
// BoxWipeTransition: a box of the rectangle's proportions grows around the origin. Distance:
// the larger of the horizontal distance from the origin and the vertical distance divided by
// aspect (h / w), less minDistance, the distance by that measure from the origin to the
// rectangle. Each band is the ring between two boxes as four strips.
#include "gpu/transitions/wipes/wipe_transition.h"

namespace zt {

class BoxWipeTransition : public WipeTransition {
public:
    BoxWipeTransition(float xFraction, float yFraction)
        : WipeTransition(xFraction, yFraction) {}

    // Height / width of the boxes.
    double aspect() const { return aspect_; }
    float minDistance() const { return minDistance_; }

protected:
    void computeReach() override;
    void emitBand(float from, float to, float levelFrom, float levelTo, int32_t index) override;

private:
    double aspect_ = 1;
    float minDistance_ = 0;
};

} // namespace zt
