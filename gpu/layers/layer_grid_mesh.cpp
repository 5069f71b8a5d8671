/*
 * Turns a transition's triangles into vertices for the layer's batches. A cell takes a batch from
 * the layer in begin, the draw methods add triangles to it, and end flushes it and lets it go, so
 * drawing is valid just between the two. In textured triangles the z of the texture point is no
 * depth but a level, which ends up in the vertex colour.
 */
#include "gpu/layers/layer_grid_mesh.h"

#include <array>

#include "drawing/color/color.h"
#include "foundation/core/assert.h"
#include "gpu/context/vertex_batch.h"
#include "gpu/gpu_constants.h"
#include "gpu/layers/render_target_pair.h"

namespace zt {

Ref<LayerGridMesh> LayerGridMesh::create(RenderTargetPair* owner) {
    ZT_ASSERT(owner, "layer mesh without layer");
    return Ref<LayerGridMesh>::adopt(new LayerGridMesh(owner));
}

// Read from the owner at each call, so a new clip on the pair applies without touching the mesh.
Rect LayerGridMesh::clipRect() const {
    return owner_->clipRect();
}

Ref<GridCell> LayerGridMesh::createCell(const Rect& rect, int32_t column, int32_t row) {
    return makeRef<LayerGridCell>(this, rect, column, row);
}

LayerGridCell::LayerGridCell(LayerGridMesh* mesh, const Rect& rect, int32_t column, int32_t row)
    : GridCell(mesh, rect, column, row)
    , layer_(mesh->owner()) {}

void LayerGridCell::begin(bool textured, bool forceBlend) {
    ZT_ASSERT(!batch_, "layer cell begun twice");
    batch_ = layer_->beginBatch(textured);
    // The pair hands out the same batch objects again and again, so the flag is written on every
    // begin, whether true or false.
    batch_->vertexAlpha = forceBlend;
}

void LayerGridCell::end() {
    ZT_ASSERT(batch_, "layer cell ended without begin");
    layer_->flushBatch(batch_);
    // Clearing the pointer lets the next begin pass its assert and makes a draw after end fail the
    // one in openBatch.
    batch_ = nullptr;
}

VertexBatch* LayerGridCell::openBatch() const {
    ZT_ASSERT(batch_, "layer cell drawn without begin");
    return batch_;
}

namespace {

// Puts a point at depth 0, for triangles whose z means something else or is not wanted.
Vec3 flat(const Vec3& p) {
    return {p.x, p.y, 0};
}

} // namespace

// The same vertices give both place and texture point. With the cell's left at 40, a vertex at x
// 100 samples at 60.
void LayerGridCell::drawAlphaTriangle(const TriangleVertices& vertices) {
    const Rect& layer = layer_->rect();
    std::array<Vec2, 3> uv;
    std::array<Color, 3> colors;
    for (std::size_t i = 0; i < 3; ++i) {
        const Vec3& v = vertices[i];
        // Exactly on the left or top edge, filtering would take in the clear border beyond it.
        uv[i] = {v.x - static_cast<float>(rect().left), v.y - static_cast<float>(rect().top)};
        // The shift applies to the texture coordinate alone; the vertex stays on the edge, so the
        // drawn outline does not shrink.
        if (v.x == static_cast<float>(layer.left)) uv[i].x += layerEdgeEpsilon;
        if (v.y == static_cast<float>(layer.top)) uv[i].y += layerEdgeEpsilon;
        // The level goes into alpha, with the colour channels left at full.
        colors[i] = makeColor(255, 255, 255, cellLevelByte(v.z));
    }
    openBatch()->addTriangle(flat(vertices[0]), flat(vertices[1]), flat(vertices[2]), {&uv[0], 1}, {&uv[1], 1},
                             {&uv[2], 1}, colors[0], colors[1], colors[2], 1);
}

// Place and texture point come from separate triangles here, matched by index: x and y of a
// texture point choose the pixel, and its z gives the brightness.
void LayerGridCell::addTextured(const TriangleVertices& texturePoints, const TriangleVertices& positions,
                                bool ownDepth) {
    std::array<Vec2, 3> uv;
    std::array<Color, 3> colors;
    std::array<Vec3, 3> at;
    for (std::size_t i = 0; i < 3; ++i) {
        const Vec3& t = texturePoints[i];
        uv[i] = {t.x - static_cast<float>(rect().left), t.y - static_cast<float>(rect().top)};
        const uint8_t b = cellLevelByte(t.z);
        // Brightness goes equally into red, green and blue while alpha stays at 255, the reverse
        // of drawAlphaTriangle.
        colors[i] = makeColor(b, b, b, 255);
        at[i] = ownDepth ? positions[i] : flat(positions[i]);
    }
    openBatch()->addTriangle(at[0], at[1], at[2], {&uv[0], 1}, {&uv[1], 1}, {&uv[2], 1}, colors[0], colors[1],
                             colors[2], 1);
}

// Adds no texture coordinates and a texture count of 0, which fits the batch opened by begin with
// textured false; the textured one is begun with one texture.
void LayerGridCell::addPlain(const TriangleVertices& positions, const TriangleColors& colors, bool ownDepth) {
    if (ownDepth)
        openBatch()->addTriangle(positions[0], positions[1], positions[2], {}, {}, {}, colors[0], colors[1], colors[2],
                                 0);
    else
        openBatch()->addTriangle(flat(positions[0]), flat(positions[1]), flat(positions[2]), {}, {}, {}, colors[0],
                                 colors[1], colors[2], 0);
}

void LayerGridCell::fillTriangle(const TriangleVertices& positions, const TriangleColors& colors) {
    addPlain(positions, colors, false);
}

void LayerGridCell::drawShadedTriangle(const TriangleVertices& texturePoints, const TriangleVertices& positions) {
    addTextured(texturePoints, positions, false);
}

// The 3D forms keep the z of the positions as depth, where the flat forms above replace it with 0.
void LayerGridCell::fillTriangle3D(const TriangleVertices& positions, const TriangleColors& colors) {
    addPlain(positions, colors, true);
}

void LayerGridCell::drawShadedTriangle3D(const TriangleVertices& texturePoints, const TriangleVertices& positions) {
    addTextured(texturePoints, positions, true);
}

} // namespace zt
