#include "gpu/transitions/shapes/door_shapes.h"

#include <cmath>

#include "gpu/transitions/transition_constants.h"

namespace zt {

namespace {

// A size from a page that is not a number or below 0 gives flat leaves.
float doorDepth(float size) {
    return std::isfinite(size) && size > 0 ? size : 0;
}

} // namespace

float doorFreeEdgeScale(const ShapeFrame& frame, float depth) {
    const float eye = shapeDoorEyeDistance * (frame.width + frame.height);
    return eye > 0 ? eye / (eye + depth) : 1.0f;
}

DoorShape::DoorShape(const ShapeFrame& frame, float size, int32_t leafCount, Vec2 fixedPoint)
    : RevealShape(frame, turnShapeRange, fixedPoint)
    , depth_(doorDepth(size))
    , leafCount_(leafCount) {}

void DoorShape::render(float t) {
    const float p = stepProgress(t, turnShapeRange.start, turnShapeRange.end - turnShapeRange.start);
    const ShapeFrame& f = frame();
    const float leafWidth = f.width / static_cast<float>(leafCount_);
    const float vanish = f.top + f.height / 2;
    const float scale = doorFreeEdgeScale(f, depth_ * turnCosine(p));
    // Closed, a single leaf reaches the left edge, and the left one of two ends on the right one's
    // line, so that no seam shows between them.
    const float closed = leafCount_ > 1 ? f.right() - leafWidth : f.left;
    emitTurningLeaf(f.right(), closed, p, vanish, scale);
    if (leafCount_ > 1) emitTurningLeaf(f.left, closed, p, vanish, scale);
}

SwingingDoorShape::SwingingDoorShape(const ShapeFrame& frame, float size)
    : DoorShape(frame, size, 1, Vec2{1, 0.5f}) {}

DoubleDoorShape::DoubleDoorShape(const ShapeFrame& frame, float size)
    : DoorShape(frame, size, 2, Vec2{0.5f, 0.5f}) {}

} // namespace zt
