#pragma once
// VertexBatch: triangles that share one list of textures, collected in memory and drawn with one
// call. Its vertex buffer is made on a ready context and made again after a device change; while
// there is none, triangles are dropped.
#include <cstdint>
#include <span>
#include <vector>

#include "drawing/color/color.h"
#include "drawing/geometry/vectors.h"
#include "gpu/context/render_context.h"
#include "gpu/resources/batch_vertex.h"

namespace zt {

class DeviceVertexBuffer;
class GpuTexture;

class VertexBatch : public RenderContextObject {
public:
    // The context must be set.
    static Ref<VertexBatch> create(RenderContext* context);

    // Flushes, then makes room for the triangles: a buffer at least that large is kept and only
    // the limit changes. A new buffer has a diffuse colour and the coordinate sets; without a
    // ready target there is none. The render context reserves its own batch at every frame start
    // with contextBatchTriangles and contextBatchCoordinateSets (two sets: a three-texture draw
    // through it keeps the coordinates of textures 0 and 1 only).
    void reserve(int32_t triangles, int32_t texCoordSets);
    // Flushes and starts a batch with the first count textures; count must not exceed the
    // array's length.
    void begin(std::span<GpuTexture* const> textures, int32_t count);
    // Coordinates are in texture pixels, one per texture; each array holds exactly count of them.
    // Only on a ready context. A full batch with at most one texture is drawn and begun again.
    void addTriangle(const Vec3& p0, const Vec3& p1, const Vec3& p2, std::span<const Vec2> uv0,
                     std::span<const Vec2> uv1, std::span<const Vec2> uv2, Color c0, Color c1, Color c2, int32_t count);
    // Draws what the batch holds and empties it, drawn or not.
    void flush();
    void releaseDevice() override;

    // The draw flags of the batch as it stands, given whether a bound texture is premultiplied.
    uint32_t drawFlags(bool anyPremultiplied) const;

    DeviceVertexBuffer* vertexBuffer() const { return vertexBuffer_; }
    int32_t capacity() const { return capacity_; }
    int32_t limit() const { return limit_; }
    int32_t triangleCount() const { return triangleCount_; }
    int32_t textureCount() const { return static_cast<int32_t>(textures_.size()); }
    const std::vector<BatchVertex>& vertices() const { return vertices_; }

    // One texture draws with its alpha times the vertex alpha.
    bool singleTextureAlpha = true;
    // Raised by the quad helpers for batches drawn with per-vertex alpha.
    bool vertexAlpha = false;

protected:
    explicit VertexBatch(RenderContext* context);
    void teardown() override;
    bool holdsDevice(const RefCountedObject* object) const override;

private:
    void empty();

    DeviceVertexBuffer* vertexBuffer_ = nullptr;
    int32_t capacity_ = 0;
    int32_t limit_ = 0;
    int32_t triangleCount_ = 0;
    std::vector<Ref<GpuTexture>> textures_;
    std::vector<BatchVertex> vertices_;
};

} // namespace zt
