#pragma once
// The reveals made of leaves hinged on the frame's sides, turning in from behind the picture
// (seen shortened towards the middle of the frame's height until they lie flat). size is how far
// behind the picture a leaf's free edge starts, in pixels; the parameter is the turn in
// degrees, 0..90.
#include <cstdint>

#include "gpu/transitions/shapes/triangle_shape.h"

namespace zt {

// The free edge's height over the hinge's for a leaf whose free edge lies depth behind the
// picture, seen from the doors' eye distance of the frame.
float doorFreeEdgeScale(const ShapeFrame& frame, float depth);

class DoorShape : public RevealShape {
public:
    void render(float t) override;

protected:
    // One leaf hinged on the right edge, or two on the left and the right edge, sharing the
    // width.
    DoorShape(const ShapeFrame& frame, float size, int32_t leafCount, Vec2 fixedPoint);

private:
    float depth_;
    int32_t leafCount_;
};

// One leaf hinged on the right edge swings in to cover the frame. Fixed point the middle of the
// right edge.
class SwingingDoorShape : public DoorShape {
public:
    SwingingDoorShape(const ShapeFrame& frame, float size);
};

// Two leaves hinged on the left and the right edge swing in and meet in the middle. Fixed point
// the centre.
class DoubleDoorShape : public DoorShape {
public:
    DoubleDoorShape(const ShapeFrame& frame, float size);
};

} // namespace zt
