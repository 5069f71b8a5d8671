/*
 * Brackets a shape's drawing with the polygon layer's begin and end and gives the derived effects
 * the helpers for their sinks. The layer pointer is set only for that bracket, so passToLayer
 * works only from within the shape's render.
 */
#include "gpu/transitions/shapes/shape_layer_transition.h"

#include "foundation/core/assert.h"
#include "gpu/mesh/grid_mesh.h"
#include "gpu/mesh/grid_polygon_layer.h"
#include "gpu/transitions/placement_map.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

ShapeFrame ShapeLayerTransition::shapeFrame() const {
    const Rect& r = rect();
    return ShapeFrame{static_cast<float>(r.top), static_cast<float>(r.height()), static_cast<float>(r.left),
                      static_cast<float>(r.width())};
}

void ShapeLayerTransition::drawThroughLayer(GridMesh& mesh, TriangleShape& shape, float t) {
    GridPolygonLayer* layer = mesh.polygonLayer();
    layer_ = layer;
    layer->begin(true, false);
    try {
        // The check also keeps passToLayer from building a PlacementMap from an empty rectangle,
        // which that class asserts against.
        if (!rect().isEmpty()) shape.render(t);
    } catch (...) {
        // The pointer is cleared before the layer is ended, so a failed shape leaves no stale
        // layer behind for a later sink call.
        layer_ = nullptr;
        layer->end();
        throw;
    }
    layer_ = nullptr;
    layer->end();
}

TriangleVertices ShapeLayerTransition::alphaFromShade(const TriangleVertices& vertices) {
    TriangleVertices alpha = vertices;
    for (Vec3& v : alpha) v.z = transitionFullLevel - v.z;
    return alpha;
}

void ShapeLayerTransition::passToLayer(const TriangleVertices& vertices, Vec2 fixedPoint) {
    ZT_ASSERT(layer_, "shape drawn outside render");
    // The map is built afresh for each triangle, so it follows the current placement rectangle
    // even though the shape keeps its original frame.
    layer_->drawAlphaTriangle(PlacementMap(rect(), placementRect, fixedPoint).map(vertices));
}

} // namespace zt
