#pragma once
// FoldTransition3D: the new picture unfolds over the old one about a fold point (FoldShape), or
// mirrored left for right. The fold angle runs from 0 to pi over the run.
#include "drawing/geometry/vectors.h"
#include "foundation/core/ref.h"
#include "gpu/transitions/shapes/fold_shape.h"
#include "gpu/transitions/shapes/shape_layer_transition.h"

namespace zt {

class FoldTransition3D : public ShapeLayerTransition {
public:
    // The fold point as fractions of the rectangle.
    FoldTransition3D(float xFraction, float yFraction, bool mirrored);

    // Makes the shape on the first call, over the rectangle laid out then.
    void render(GridMesh& mesh) override;

    Vec2 foldFraction() const { return foldFraction_; }
    bool mirrored() const { return mirrored_; }

protected:
    void teardown() override;

private:
    static void sink(void* fold, const TriangleVertices& vertices);

    Ref<FoldShape> shape_;
    Vec2 foldFraction_;
    bool mirrored_;
};

} // namespace zt
