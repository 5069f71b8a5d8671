#pragma once
// LayerGridMesh: the one-cell grid mesh over a render target pair's rectangle, clipped as the
// pair is. LayerGridCell: its cell, which draws a transition's triangles from the pair's front
// texture (or untextured) through the pair's batches. Texture points are layer pixels from the
// cell's top-left corner; levels and brightness are kept as bytes.
#include "foundation/core/ref.h"
#include "gpu/mesh/grid_cell.h"
#include "gpu/mesh/grid_mesh.h"

namespace zt {

class RenderTargetPair;
class VertexBatch;

class LayerGridMesh : public GridMesh {
public:
    static Ref<LayerGridMesh> create(RenderTargetPair* owner);
    Rect clipRect() const override;
    RenderTargetPair* owner() const { return owner_; }

protected:
    explicit LayerGridMesh(RenderTargetPair* owner)
        : owner_(owner) {}
    Ref<GridCell> createCell(const Rect& rect, int32_t column, int32_t row) override;

private:
    // Owns the mesh.
    RenderTargetPair* owner_;
};

class LayerGridCell : public GridCell {
public:
    LayerGridCell(LayerGridMesh* mesh, const Rect& rect, int32_t column, int32_t row);
    void begin(bool textured, bool forceBlend) override;
    // A texture coordinate on the layer's left or top edge moves inward by layerEdgeEpsilon.
    void drawAlphaTriangle(const TriangleVertices& vertices) override;
    void fillTriangle(const TriangleVertices& positions, const TriangleColors& colors) override;
    void drawShadedTriangle(const TriangleVertices& texturePoints, const TriangleVertices& positions) override;
    void fillTriangle3D(const TriangleVertices& positions, const TriangleColors& colors) override;
    void drawShadedTriangle3D(const TriangleVertices& texturePoints, const TriangleVertices& positions) override;
    void end() override;
    VertexBatch* batch() const { return batch_; }

private:
    void addTextured(const TriangleVertices& texturePoints, const TriangleVertices& positions, bool ownDepth);
    void addPlain(const TriangleVertices& positions, const TriangleColors& colors, bool ownDepth);
    VertexBatch* openBatch() const;

    // The mesh's owner, which outlives its cells.
    RenderTargetPair* layer_;
    // Opened by begin; the pair's.
    VertexBatch* batch_ = nullptr;
};

} // namespace zt
