#pragma once
// ShapeTransition3D: one of eight reveal shapes brings the new picture in over the old one, or,
// for variants 9 to 16, takes the old picture away over the new one by running the shape's range
// backwards. Variant n (or n + 8) selects:
//   1 TurningTilesShape      5 SwingingDoorShape
//   2 HorizontalBlindsShape  6 DoubleDoorShape
//   3 VerticalBlindsShape    7 SpiralTilesShape
//   4 ZoomingTilesShape      8 ZoomingBoxShape
#include <cstdint>

#include "foundation/core/ref.h"
#include "gpu/transitions/shapes/shape_layer_transition.h"

namespace zt {

constexpr int32_t shapeVariantCount = 8;

// The shape of variant 1..8 over the frame; what size means is the shape's own.
Ref<RevealShape> makeRevealShape(int32_t variant, const ShapeFrame& frame, float size, float featherWidth);

class ShapeTransition3D : public ShapeLayerTransition {
public:
    // variant 1..16; above 8 the old picture is drawn and 8 is taken off.
    ShapeTransition3D(int32_t variant, float size);

    // Makes the shape on the first call, over the rectangle laid out then.
    void render(GridMesh& mesh) override;

    int32_t variant() const { return variant_; }
    float size() const { return size_; }
    // The shape once made; null before the first render.
    const RevealShape* shape() const { return shape_.get(); }

protected:
    void teardown() override;

private:
    static void sink(void* transition, const TriangleVertices& vertices);

    Ref<RevealShape> shape_;
    float size_;
    int32_t variant_;
    float rangeStart_ = 0;
    float rangeLength_ = 0;
};

} // namespace zt
