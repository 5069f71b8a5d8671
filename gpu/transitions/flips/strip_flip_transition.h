#pragma once
// StripFlipTransition: the old picture slides and tilts away to one side while the new one slides
// and tilts in from it, over the backdrop; pictures moving sideways stand on a floor that
// reflects their lowest quarter. Directions: 1 and 2 along x, 3 and 4 along y, each pair one way
// and the other. The scene view renders it twice a frame, once for each picture: the render
// count decides which phase a call draws, so the two calls of a frame always draw opposite ones.
#include <cstdint>

#include "gpu/transitions/transition.h"

namespace zt {

constexpr int32_t stripFlipDirectionCount = 4;

class StripFlipTransition : public Transition {
public:
    // direction 1..4; depthFactor scales how far the picture recedes, slide how far it moves (in
    // picture sizes), tiltDegrees how far it tilts about its leading edge.
    StripFlipTransition(int32_t direction, float depthFactor, float slide, float tiltDegrees);

    void render(GridMesh& mesh) override;

    int32_t direction() const { return direction_; }
    float depthFactor() const { return depthFactor_; }
    float slide() const { return slide_; }
    // In radians.
    float tiltAngle() const { return tiltAngle_; }
    uint32_t renderCount() const { return renderCount_; }

private:
    // The picture at phase x (0 in place, 1 moved all the way), moved along the size vector.
    void drawPicture(GridMesh& mesh, double x, double dx, double dy);

    int32_t direction_;
    float depthFactor_;
    float slide_;
    float tiltAngle_;
    // Only its parity matters, so it may wrap.
    uint32_t renderCount_ = 0;
};

} // namespace zt
