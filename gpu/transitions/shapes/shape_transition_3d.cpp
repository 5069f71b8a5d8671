/*
 * Picks a reveal shape by number and runs its parameter over the shape's own range, forwards for
 * the new picture and backwards for the old one. The first render makes the shape, connects the
 * sink and stores the range; later renders only convert the fraction into a parameter. Triangles
 * return through the sink, which needs the shape alive for its fixed point.
 */
#include "gpu/transitions/shapes/shape_transition_3d.h"

#include <string>

#include "foundation/core/assert.h"
#include "gpu/transitions/shapes/door_shapes.h"
#include "gpu/transitions/shapes/tile_shapes.h"
#include "gpu/transitions/shapes/zooming_box_shape.h"

namespace zt {

Ref<RevealShape> makeRevealShape(int32_t variant, const ShapeFrame& frame, float size, float featherWidth) {
    switch (variant) {
    case 1:
        return makeRef<TurningTilesShape>(frame, size);
    case 2:
        return makeRef<HorizontalBlindsShape>(frame, size);
    case 3:
        return makeRef<VerticalBlindsShape>(frame, size);
    case 4:
        return makeRef<ZoomingTilesShape>(frame, size);
    case 5:
        return makeRef<SwingingDoorShape>(frame, size);
    case 6:
        return makeRef<DoubleDoorShape>(frame, size);
    case 7:
        return makeRef<SpiralTilesShape>(frame, size);
    case 8:
        return makeRef<ZoomingBoxShape>(frame, featherWidth);
    default:
        ZT_ASSERT(false, "shape variant " + std::to_string(variant) + " out of range");
        return nullptr;
    }
}

// Variant 12 is stored as 4 with drawsOldPicture set, so variant() returns 1..8 whichever picture
// is drawn. The range check must come before the subtraction, on the number as given.
ShapeTransition3D::ShapeTransition3D(int32_t variant, float size)
    : size_(size)
    , variant_(variant) {
    ZT_ASSERT(variant >= 1 && variant <= 2 * shapeVariantCount,
              "shape variant " + std::to_string(variant) + " out of range");
    if (variant_ > shapeVariantCount) {
        drawsOldPicture = true;
        variant_ -= shapeVariantCount;
    }
}

void ShapeTransition3D::render(GridMesh& mesh) {
    if (!shape_) {
        shape_ = makeRevealShape(variant_, shapeFrame(), size_, featherWidth());
        shape_->setSink(TriangleSink{&ShapeTransition3D::sink, this});
        const ShapeRange range = shape_->range();
        rangeStart_ = range.start;
        rangeLength_ = range.end - range.start;
    }
    auto f = static_cast<float>(fraction());
    if (drawsOldPicture) f = 1 - f;
    // Over a range of 0 to 90, fraction 0.25 gives 22.5 for the new picture and 67.5 for the old
    // one, which thus starts fully covering and ends at the range's start.
    drawThroughLayer(mesh, *shape_, rangeLength_ * f + rangeStart_);
}

void ShapeTransition3D::sink(void* object, const TriangleVertices& vertices) {
    auto* transition = static_cast<ShapeTransition3D*>(object);
    const TriangleVertices v = alphaFromShade(vertices);
    // Swapping the last two vertices reverses the triangle's winding, as the unmirrored fold does.
    // The fixed point is the shape's own, so a door stays attached to its hinge side when the
    // placement rectangle differs in size.
    transition->passToLayer(TriangleVertices{v[0], v[2], v[1]}, transition->shape_->fixedPoint());
}

// The shape goes before the base's teardown, and the next render would make a new one from the
// geometry of that time.
void ShapeTransition3D::teardown() {
    shape_.reset();
    ShapeLayerTransition::teardown();
}

} // namespace zt
