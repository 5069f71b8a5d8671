/*
 * Draws the placement rectangle on the mesh's polygon layer as two triangles joined along one
 * diagonal. The third coordinate of each corner carries the fade level, not a depth; it is equal
 * at all corners, so the fade is uniform.
 */
#include "gpu/transitions/cross_fade_transition.h"

#include "gpu/mesh/grid_mesh.h"
#include "gpu/mesh/grid_polygon_layer.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

void CrossFadeTransition::render(GridMesh& mesh) {
    // Clamped at both ends: a fraction of 0.5 gives half the full level, 1.2 the full level.
    const double scaled = transitionFullLevel * fraction();
    const float level = static_cast<float>(scaled < 0                     ? 0
                                           : scaled > transitionFullLevel ? transitionFullLevel
                                                                          : scaled);
    const Rect& r = placementRect;
    const auto left = static_cast<float>(r.left), top = static_cast<float>(r.top);
    const auto right = static_cast<float>(r.right), bottom = static_cast<float>(r.bottom);
    GridPolygonLayer* layer = mesh.polygonLayer();
    layer->begin(true, false);
    layer->drawAlphaTriangle({Vec3{left, top, level}, Vec3{right, top, level}, Vec3{left, bottom, level}});
    layer->drawAlphaTriangle({Vec3{right, bottom, level}, Vec3{left, bottom, level}, Vec3{right, top, level}});
    layer->end();
}

} // namespace zt
