#include "gpu/transitions/shapes/fold_shape.h"

#include "gpu/transitions/transition_constants.h"

namespace zt {

FoldShape::FoldShape(const ShapeFrame& frame, Vec2 foldPoint, float)
    : TriangleShape(frame)
    , foldPoint_(foldPoint) {}

void FoldShape::render(float t) {
    // The same float angle as the transition forms, so that the end of the run is exactly 1.
    const float p = stepProgress(t, 0, static_cast<float>(foldAngleScale));
    const ShapeFrame& f = frame();
    emitFoldLeaf(f.right(), stepProgress(p, 0, 0.5f));
    emitFoldLeaf(f.left, stepProgress(p, 0.5f, 0.5f));
}

void FoldShape::emitFoldLeaf(float edge, float p) const {
    emitTurningLeaf(foldPoint_.x, edge, p, foldPoint_.y, 1 - foldPerspective * turnCosine(p));
}

} // namespace zt
