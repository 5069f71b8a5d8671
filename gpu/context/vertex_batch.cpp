/*
 * Collects triangles in a memory array and draws them as one triangle list. begin takes the
 * textures and sizes the array, addTriangle fills three vertices at a time, and flush uploads,
 * binds, draws and empties. Both reserve and begin flush before they change anything, so waiting
 * triangles are drawn with the textures they were added with. Drawing can lose the device and come
 * back into releaseDevice in the middle of a flush, so flush works on references and copies of its
 * own.
 */
#include "gpu/context/vertex_batch.h"

#include <utility>

#include "foundation/core/assert.h"
#include "gpu/context/gpu_texture.h"
#include "gpu/gpu_constants.h"
#include "gpu/resources/device_texture.h"
#include "gpu/resources/device_vertex_buffer.h"
#include "gpu/target/window_swap_chain.h"

namespace zt {

VertexBatch::VertexBatch(RenderContext* owner)
    : RenderContextObject(owner) {
    ZT_ASSERT(owner, "vertex batch without context");
}

Ref<VertexBatch> VertexBatch::create(RenderContext* owner) {
    ZT_ASSERT(owner, "vertex batch without context");
    return joined(Ref<VertexBatch>::adopt(new VertexBatch(owner)));
}

void VertexBatch::teardown() {
    releaseDevice();
    RenderContextObject::teardown();
}

bool VertexBatch::holdsDevice(const RefCountedObject* object) const {
    return object && object == vertexBuffer_;
}

void VertexBatch::empty() {
    textures_.clear();
    vertices_.clear();
    triangleCount_ = 0;
}

// Waiting triangles are dropped here, not drawn. capacity_ survives while limit_ goes to 0, so the
// next begin finds no buffer and reserves the old size again.
void VertexBatch::releaseDevice() {
    RefCountedObject::free(std::exchange(vertexBuffer_, nullptr));
    empty();
    limit_ = 0;
}

void VertexBatch::reserve(int32_t triangles, int32_t texCoordSets) {
    flush();
    // With a capacity of 32, reserving 10 keeps the buffer and sets the limit to 10, so the
    // eleventh triangle forces a flush; reserving 40 replaces the buffer.
    if (vertexBuffer_ && capacity_ >= triangles) {
        limit_ = triangles;
        return;
    }
    RefCountedObject::free(std::exchange(vertexBuffer_, nullptr));
    // Recorded before the target is checked, so a begin after a make that did not happen asks for
    // this size again.
    capacity_ = triangles;
    limit_ = triangles;
    WindowSwapChain* target = context_ ? context_->target() : nullptr;
    if (!target || target->state == targetSetUpPending || triangles <= 0) return;
    vertexBuffer_ = target->createVertexBuffer(triangles * 3, vertexComponentDiffuse, texCoordSets);
    if (vertexBuffer_) vertexBuffer_->releaseHandler = deviceReleaseHandler();
}

void VertexBatch::begin(std::span<GpuTexture* const> textures, int32_t count) {
    ZT_ASSERT(count >= 0 && static_cast<std::size_t>(count) <= textures.size(),
              "batch begun with more textures than its array holds");
    ZT_ASSERT(count <= maxBatchTextures, "batch begun with more textures than it can draw");
    // Either branch flushes, which must come before textures_ is replaced below.
    if (!vertexBuffer_)
        reserve(capacity_ != 0 ? capacity_ : defaultBatchTriangles, count);
    else
        flush();
    // Sized by the capacity, not the limit: 32 triangles take 96 vertices.
    vertices_.assign(static_cast<std::size_t>(capacity_) * 3, BatchVertex{});
    textures_.clear();
    for (int32_t i = 0; i < count; ++i)
        textures_.push_back(Ref<GpuTexture>::share(textures[static_cast<std::size_t>(i)]));
}

void VertexBatch::addTriangle(const Vec3& p0, const Vec3& p1, const Vec3& p2, std::span<const Vec2> uv0,
                              std::span<const Vec2> uv1, std::span<const Vec2> uv2, Color c0, Color c1, Color c2,
                              int32_t count) {
    if (!context_ || !context_->isReady()) return;
    const auto n = static_cast<std::size_t>(count);
    // These checks bound the coordinate loop below, which indexes the three arrays and textures_
    // with the same i.
    ZT_ASSERT(count >= 0 && uv0.size() == n && uv1.size() == n && uv2.size() == n,
              "triangle with coordinate arrays unlike its texture count");
    ZT_ASSERT(count <= maxBatchTextures && count <= textureCount(), "triangle with more textures than its batch");
    if (!vertexBuffer_) return;
    // With a limit of 32, the 33rd triangle draws the first 32 and becomes triangle 0 of a new
    // batch with the same textures. The texture list is collected before the flush because flush
    // clears it.
    if (triangleCount_ >= limit_) {
        ZT_ASSERT(textures_.size() <= 1, "full vertex batch with several textures");
        std::vector<GpuTexture*> same;
        for (const Ref<GpuTexture>& texture : textures_) same.push_back(texture.get());
        flush();
        begin(same, static_cast<int32_t>(same.size()));
        // The buffer may have gone with a lost device during the draw.
        if (!vertexBuffer_ || triangleCount_ >= limit_) return;
    }
    // A flush or reserve with no begin after it leaves the array empty while the buffer stays, so
    // it is grown here before it is indexed.
    if (vertices_.size() < static_cast<std::size_t>(capacity_) * 3)
        vertices_.resize(static_cast<std::size_t>(capacity_) * 3);
    const Vec3* points[] = {&p0, &p1, &p2};
    const std::span<const Vec2>* coordinates[] = {&uv0, &uv1, &uv2};
    const Color colors[] = {c0, c1, c2};
    for (int v = 0; v < 3; ++v) {
        // Vertex 1 of triangle 2 lands in slot 2 * 3 + 1 = 7.
        BatchVertex& vertex = vertices_[static_cast<std::size_t>(triangleCount_) * 3 + static_cast<std::size_t>(v)];
        vertex = BatchVertex{};
        vertex.x = points[v]->x;
        vertex.y = points[v]->y;
        vertex.z = points[v]->z;
        vertex.diffuse = colors[v];
        if (textures_.empty()) {
            vertex.uv[0][0] = vertex.x;
            vertex.uv[0][1] = vertex.y;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2& uv = (*coordinates[v])[i];
            textures_[i]->scaleTextureCoordinates(vertex, uv.x, uv.y, static_cast<int32_t>(i));
        }
    }
    ++triangleCount_;
}

// The first match decides. One premultiplied texture therefore gets the vertex colour as well,
// even with singleTextureAlpha set, and two plain textures without vertexAlpha are drawn with no
// alpha at all.
uint32_t VertexBatch::drawFlags(bool anyPremultiplied) const {
    if (textures_.empty()) return drawColoured | drawAlpha;
    if (vertexAlpha || anyPremultiplied) return drawTextured | drawColoured | drawAlpha;
    if (textures_.size() == 1 && singleTextureAlpha) return drawTextured | drawAlpha;
    return drawTextured;
}

void VertexBatch::flush() {
    if (vertexBuffer_ && triangleCount_ > 0 && context_ && context_->isReady()) {
        // A lost device during the draw may release this batch's buffer; it stays until the end.
        const Ref<DeviceVertexBuffer> buffer = Ref<DeviceVertexBuffer>::share(vertexBuffer_);
        // A copy, because a device lost inside deviceTexture() can lead to releaseDevice, which
        // clears textures_ while the loop below is walking it.
        const std::vector<Ref<GpuTexture>> textures = textures_;
        // Holding the old target also makes the pointer comparison before the draw reliable: its
        // address cannot be reused by a new target in the meantime.
        const Ref<WindowSwapChain> target = Ref<WindowSwapChain>::share(context_->target());
        // A failed upload skips the draw, and the triangles are still dropped at the end.
        if (buffer->upload(0, vertices_.data(), 0, triangleCount_ * 3)) {
            buffer->setDrawRange(0, triangleCount_, primitiveTriangleList);
            std::vector<DeviceTexture*> device;
            // Making a later render-target texture may evict an earlier texture of this batch:
            // the device textures being drawn stay alive until the draw is done.
            std::vector<Ref<DeviceTexture>> drawn;
            bool anyPremultiplied = false;
            for (const Ref<GpuTexture>& texture : textures) {
                DeviceTexture* made = texture->deviceTexture();
                // A null entry is kept so that the textures after it stay at their own index, the
                // one their coordinates were stored under.
                device.push_back(made);
                if (!made) continue;
                drawn.push_back(Ref<DeviceTexture>::share(made));
                anyPremultiplied = anyPremultiplied || made->premultiplied;
                made->setAddressMode(1, 1);
                made->setFilter(texture->nearestSampling ? 0 : 1);
                made->setMipmapFiltering(texture->mipmapped());
                made->setLodBias(static_cast<float>(texture->lodBias));
            }
            // Making a device texture may have lost the device and with it the target.
            if (context_ && context_->target() == target.get())
                target->drawPrimitives(device, static_cast<int32_t>(device.size()), buffer.get(),
                                       drawFlags(anyPremultiplied));
        }
    }
    empty();
}

} // namespace zt
