#pragma once
// FoldShape: the picture arrives folded along the vertical line through the fold point and opens
// like a book: first the leaf right of the line turns in from behind the picture, then the leaf
// left of it. Each leaf is seen shortened towards the fold point's height until it lies flat, and
// fades in as it turns. The parameter is the fold angle, 0..pi: a quarter turn per leaf.
#include "gpu/transitions/shapes/triangle_shape.h"

namespace zt {

class FoldShape : public TriangleShape {
public:
    // foldPoint in the frame's coordinates; the feather width is not used.
    FoldShape(const ShapeFrame& frame, Vec2 foldPoint, float featherWidth);

    void render(float t) override;

    Vec2 foldPoint() const { return foldPoint_; }

private:
    // One leaf from the fold line to the edge at the turn p.
    void emitFoldLeaf(float edge, float p) const;

    Vec2 foldPoint_;
};

} // namespace zt
