/*
 * Gathers alpha triangles in a polygon slicer and draws them together at end. Each triangle is cut
 * into the cells' bins as soon as it is given; end then walks the cells row by row, draws what
 * each one collected and empties the slicer. The slicer takes the mesh's lines in the constructor,
 * so a layer fits only the lines the mesh had then.
 */
#include "gpu/mesh/grid_polygon_layer.h"

#include <string>

#include "foundation/core/assert.h"
#include "gpu/mesh/grid_mesh.h"

namespace zt {

namespace {

// Called while the base class is being initialised, so the mesh is checked before its bounds and
// lines are read.
Rect checkedBounds(GridMesh* mesh) {
    ZT_ASSERT(mesh, "polygon layer without a mesh");
    return mesh->bounds();
}

[[noreturn]] void unsupported(const char* operation) {
    ZT_FAIL(std::string("the polygon layer does not support ") + operation);
}

} // namespace

GridPolygonLayer::GridPolygonLayer(GridMesh* mesh)
    : GridCell(mesh, checkedBounds(mesh), 0, 0)
    , slicer_(makeRef<PolygonSlicer>(mesh->columnLines(), mesh->columnCount(), mesh->rowLines(), mesh->rowCount())) {}

void GridPolygonLayer::begin(bool, bool) {
    slicer_->clear();
}

void GridPolygonLayer::drawAlphaTriangle(const TriangleVertices& vertices) {
    slicer_->slice(vertices);
}

void GridPolygonLayer::fillTriangle(const TriangleVertices&, const TriangleColors&) {
    unsupported("fillTriangle");
}

void GridPolygonLayer::drawShadedTriangle(const TriangleVertices&, const TriangleVertices&) {
    unsupported("drawShadedTriangle");
}

void GridPolygonLayer::fillTriangle3D(const TriangleVertices&, const TriangleColors&) {
    unsupported("fillTriangle3D");
}

void GridPolygonLayer::drawShadedTriangle3D(const TriangleVertices&, const TriangleVertices&) {
    unsupported("drawShadedTriangle3D");
}

void GridPolygonLayer::end() {
    GridMesh* grid = mesh();
    for (int32_t row = 0; row < slicer_->rowCount(); ++row) {
        for (int32_t column = 0; column < slicer_->columnCount(); ++column) {
            const SliceBin& pieces = slicer_->pieces(column, row);
            GridCell* target = grid->cell(column, row);
            target->begin(true, false);
            for (int32_t run = 0; run < pieces.runCount; ++run) {
                const std::span<const Vec3> fan = pieces.run(run);
                // A run of n points gives n - 2 triangles around its first point: five points give
                // (0, 1, 2), (0, 2, 3) and (0, 3, 4). This needs convex runs; one of fewer than
                // three points draws nothing.
                for (size_t i = 2; i < fan.size(); ++i) target->drawAlphaTriangle({fan[0], fan[i - 1], fan[i]});
            }
            target->end();
        }
    }
    slicer_->clear();
}

} // namespace zt
