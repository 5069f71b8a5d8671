/*
 * Drives a FoldShape over the run and receives its triangles back through a static sink. Render
 * makes the shape once and passes it the current angle; the sink turns shade into alpha, mirrors
 * if asked and hands each triangle to the layer that is open during that render.
 */
#include "gpu/transitions/shapes/fold_transition_3d.h"

#include <cmath>

#include "gpu/transitions/transition_constants.h"

namespace zt {

FoldTransition3D::FoldTransition3D(float xFraction, float yFraction, bool mirrored)
    : foldFraction_{xFraction, yFraction}
    , mirrored_(mirrored) {}

void FoldTransition3D::render(GridMesh& mesh) {
    if (!shape_) {
        const Rect& r = rect();
        // The fold point on whole pixels of the rectangle.
        const Vec2 foldPoint{static_cast<float>(std::trunc(r.width() * static_cast<double>(foldFraction_.x) + r.left)),
                             static_cast<float>(std::trunc(r.height() * static_cast<double>(foldFraction_.y) + r.top))};
        // The shape keeps this frame until teardown, so a later change of the geometry rectangle
        // does not reach it.
        shape_ = makeRef<FoldShape>(shapeFrame(), foldPoint, featherWidth());
        shape_->setSink(TriangleSink{&FoldTransition3D::sink, this});
    }
    drawThroughLayer(mesh, *shape_, static_cast<float>(fraction() * foldAngleScale));
}

void FoldTransition3D::sink(void* object, const TriangleVertices& vertices) {
    auto* fold = static_cast<FoldTransition3D*>(object);
    TriangleVertices v = alphaFromShade(vertices);
    // Mirroring reverses the order in which the vertices run round the triangle. The other branch
    // swaps two vertices instead, so both cases reach the layer with the same winding. With edges
    // 10 and 110, x = 30 mirrors to 90.
    if (fold->mirrored_) {
        const auto across = static_cast<float>(fold->rect().left + fold->rect().right);
        for (Vec3& p : v) p.x = across - p.x;
    } else {
        v = TriangleVertices{v[0], v[2], v[1]};
    }
    fold->passToLayer(v, fold->foldFraction_);
}

void FoldTransition3D::teardown() {
    shape_.reset();
    ShapeLayerTransition::teardown();
}

} // namespace zt
