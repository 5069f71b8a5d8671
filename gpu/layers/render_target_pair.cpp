/*
 * Runs an offscreen layer through its frame. The rectangle and clip are set first, then targets
 * are acquired, content is rendered into them, the mesh draws from the front texture through one
 * of two batches, and the targets are released. Rendering and clipping use the view's coordinates,
 * and the layer's corner is subtracted where texture pixels are needed. Without a device texture
 * the drawing step is skipped and the caller's procedure is not called.
 */
#include "gpu/layers/render_target_pair.h"

#include <array>
#include <string>
#include <utility>

#include "drawing/color/color.h"
#include "foundation/core/assert.h"
#include "gpu/context/render_context.h"
#include "gpu/context/vertex_batch.h"
#include "gpu/layers/layer_edges.h"
#include "gpu/layers/layer_grid_mesh.h"
#include "gpu/resources/device_texture.h"

namespace zt {

RenderTargetPair::RenderTargetPair(RenderContext* context, TexturePool* sharedPool)
    : context_(context)
    , sharedPool_(sharedPool) {
    ZT_ASSERT(context, "render target pair without context");
    ownPool_ = TexturePool::create(false, false);
    const Rect& target = context->targetRectangle();
    // A first size taken from the view's target, which holds until setRect gives the layer's own.
    ownPool_->setSize(target.width(), target.height());
    texturedBatch_ = VertexBatch::create(context);
    plainBatch_ = VertexBatch::create(context);
    mesh_ = LayerGridMesh::create(this);
}

Ref<RenderTargetPair> RenderTargetPair::create(RenderContext* context, TexturePool* sharedPool) {
    ZT_ASSERT(context, "render target pair without context");
    return Ref<RenderTargetPair>::adopt(new RenderTargetPair(context, sharedPool));
}

void RenderTargetPair::teardown() {
    // The targets go back through their pools; the scratch texture belongs to none, so a plain
    // reset is enough for it.
    releaseTargets();
    texturedBatch_.reset();
    plainBatch_.reset();
    scratch_.reset();
    mesh_.reset();
    ownPool_.reset();
    RefCountedObject::teardown();
}

void RenderTargetPair::setRect(const Rect& rect) {
    // A target from the own pool should be released before the rounded size changes:
    // acquireTargets would keep the old one, and the pool asserts on its size when it comes back.
    ownPool_->setSize(rect.width(), rect.height());
    rect_ = rect;
    // Two lines on each axis enclose exactly one cell.
    const std::array<float, 2> columns{static_cast<float>(rect.left), static_cast<float>(rect.right)};
    const std::array<float, 2> rows{static_cast<float>(rect.top), static_cast<float>(rect.bottom)};
    mesh_->setLines(columns, rows);
}

void RenderTargetPair::acquireTargets(bool doubleBuffered) {
    if (doubleBuffered) {
        ZT_ASSERT(sharedPool_, "double-buffered layer without shared pool");
        // A front already held from the own pool stays in use here; each texture remembers its
        // owner, so mixed targets still return to the right pools.
        if (!front_) front_ = sharedPool_->acquire(context_);
        if (!back_) back_ = sharedPool_->acquire(context_);
    } else if (!front_) {
        front_ = ownPool_->acquire(context_);
    }
}

void RenderTargetPair::releaseTargets() {
    // Detaching empties the Ref and hands its reference to free, which ignores null, so releasing
    // twice does no harm.
    PooledTexture::free(front_.detach());
    PooledTexture::free(back_.detach());
}

PooledTexture* RenderTargetPair::target(int32_t index) const {
    if (index == 0) return front_.get();
    if (index == 1) return back_.get();
    ZT_ASSERT(false, "render target index " + std::to_string(index) + " of a pair");
    return nullptr;
}

PooledTexture* RenderTargetPair::scratch() {
    // The side must be the one ScratchCopyBatch packs into, or pieces would land outside the
    // texture.
    if (!scratch_) scratch_ = PooledTexture::create(context_, {scratchTextureSide, scratchTextureSide}, true, false);
    return scratch_.get();
}

Rect RenderTargetPair::drawInto(PooledTexture* texture, Color clear, const DrawProcedure& draw) {
    Rect visible;
    DeviceTexture* device = texture ? texture->deviceTexture() : nullptr;
    if (!device) return visible;
    // Covers the texture, which may be larger than the rectangle after rounding. A 128 x 64
    // texture at (10, 20) gives 10, 20, 138, 84; with a clip of 0, 0, 120, 60 the visible part is
    // 10, 20, 120, 60.
    const Rect area{rect_.left, rect_.top, rect_.left + texture->textureWidth(), rect_.top + texture->textureHeight()};
    // On no overlap the stored empty rectangle.
    intersectRect(visible, area, clipRect_);
    context_->pushRenderTarget(device, rect_.left, rect_.top);
    // The clear acts on the target just pushed, so it must follow the push. It happens even when
    // no procedure is given or nothing is visible.
    context_->clearTarget(clear, true);
    if (draw) draw(visible);
    context_->pushRenderTarget(nullptr, 0, 0);
    return visible;
}

void RenderTargetPair::drawCurrent(const DrawProcedure& draw) {
    // After an odd number of swaps this needs a back texture, which a double-buffered acquire
    // provides.
    drawInto(useBack_ ? back_.get() : front_.get(), makeColor(0, 0, 0, 0), draw);
}

LayerGridMesh* RenderTargetPair::drawLayer(const DrawProcedure& draw, bool extendEdges) {
    const Rect visible = drawInto(front_.get(), makeColor(128, 128, 128, 0), draw);
    // Moves the visible part from view coordinates to texture pixels: with the layer at (10, 20),
    // 10, 20, 120, 60 becomes 0, 0, 110, 40.
    if (extendEdges && front_) extendTextureEdges(this, front_.get(), offsetRect(visible, -rect_.left, -rect_.top));
    return mesh_.get();
}

VertexBatch* RenderTargetPair::beginBatch(bool textured) {
    if (textured) {
        // Front is looked up at this moment, so the targets must be acquired before a textured
        // batch is begun.
        GpuTexture* const textures[1] = {front_.get()};
        texturedBatch_->begin(textures, 1);
        return texturedBatch_.get();
    }
    plainBatch_->begin({}, 0);
    return plainBatch_.get();
}

void RenderTargetPair::flushBatch(VertexBatch* batch) {
    if (batch) batch->flush();
}

} // namespace zt
