#pragma once
// GridPolygonLayer: a cell over the whole mesh that takes alpha triangles only. It cuts each one
// along the mesh's lines and, at end, draws every cell's pieces as triangle fans through that
// cell, one begin/end pair per cell (cells without pieces too). The other drawing operations
// are not supported and assert.
#include "foundation/core/ref.h"
#include "gpu/mesh/grid_cell.h"
#include "gpu/mesh/polygon_slicer.h"

namespace zt {

class GridPolygonLayer : public GridCell {
public:
    explicit GridPolygonLayer(GridMesh* mesh);

    // Empties the slicer; the arguments are not used.
    void begin(bool textured, bool forceBlend) override;
    void drawAlphaTriangle(const TriangleVertices& vertices) override;
    void fillTriangle(const TriangleVertices& positions, const TriangleColors& colors) override;
    void drawShadedTriangle(const TriangleVertices& texturePoints, const TriangleVertices& positions) override;
    void fillTriangle3D(const TriangleVertices& positions, const TriangleColors& colors) override;
    void drawShadedTriangle3D(const TriangleVertices& texturePoints, const TriangleVertices& positions) override;
    void end() override;

    const PolygonSlicer& slicer() const { return *slicer_; }

private:
    Ref<PolygonSlicer> slicer_;
};

} // namespace zt
