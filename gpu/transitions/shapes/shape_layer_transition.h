#pragma once
// ShapeLayerTransition: what the fold and the shape effects share. Their geometry comes from a
// shape object, whose triangles (x, y, shade) the effect turns into alpha triangles (x, y,
// 255 - shade), carries from the geometry rectangle into the placement rectangle around a fixed
// point and draws through the mesh's polygon layer.
#include "gpu/mesh/grid_cell.h"
#include "gpu/transitions/shapes/triangle_shape.h"
#include "gpu/transitions/transition.h"

namespace zt {

class GridPolygonLayer;

class ShapeLayerTransition : public Transition {
protected:
    // The geometry rectangle as a shape lays itself out in it.
    ShapeFrame shapeFrame() const;
    // The shape's triangles for t between the polygon layer's begin and end; the layer is ended
    // also when the shape fails. An empty rectangle draws nothing.
    void drawThroughLayer(GridMesh& mesh, TriangleShape& shape, float t);
    // (x, y, 255 - shade) of each vertex.
    static TriangleVertices alphaFromShade(const TriangleVertices& vertices);
    // To the layer, mapped into the placement rectangle around the fixed point (fractions).
    void passToLayer(const TriangleVertices& vertices, Vec2 fixedPoint);

private:
    // The mesh's layer while drawThroughLayer runs.
    GridPolygonLayer* layer_ = nullptr;
};

} // namespace zt
