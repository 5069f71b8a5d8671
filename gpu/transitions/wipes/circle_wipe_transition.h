#pragma once
// CircleWipeTransition: a circle around the origin grows over the rectangle. Distance: the
// Euclidean distance from the origin less minDistance, the distance from the origin to the
// rectangle, so that an origin outside starts revealing at the nearest point at once. Each
// band is a ring of segmentCount triangles in a zig-zag; neighbouring rings are offset by one
// step so that they interlock.
#include <cstdint>

#include "gpu/transitions/wipes/wipe_transition.h"

namespace zt {

constexpr int32_t circleWipeSegmentCount = 128;
// An origin outside the rectangle makes larger circles, whose chords need finer steps.
constexpr int32_t circleWipeOutsideSegmentCount = 256;

class CircleWipeTransition : public WipeTransition {
public:
    CircleWipeTransition(float xFraction, float yFraction, bool drawsOld);

    float minDistance() const { return minDistance_; }
    // The distance from the origin to the farthest corner.
    float maxDistance() const { return maxDistance_; }
    int32_t segmentCount() const { return segmentCount_; }

protected:
    void computeReach() override;
    void emitBand(float from, float to, float levelFrom, float levelTo, int32_t index) override;

private:
    float minDistance_ = 0;
    float maxDistance_ = 0;
    int32_t segmentCount_ = circleWipeSegmentCount;
};

} // namespace zt
