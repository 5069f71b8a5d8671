#pragma once
// RenderTargetPair: the offscreen layer a transition draws from. The old and the new content of
// an item are rendered into one or two pooled render textures over a rectangle of the view's
// target; the layer mesh's single cell then turns a transition's triangles into draws from the
// front texture. Targets are held only for a frame that animates, so pooled textures are shared
// across items. Main thread only.
#include <cstdint>
#include <functional>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "gpu/layers/texture_pool.h"

namespace zt {

class LayerGridMesh;
class RenderContext;
class VertexBatch;

class RenderTargetPair : public RefCountedObject {
public:
    // Receives the visible part of the layer, in the view's target coordinates.
    using DrawProcedure = std::function<void(const Rect& visible)>;

    // The context must be set; double-buffered layers take their textures from the shared pool.
    static Ref<RenderTargetPair> create(RenderContext* context, TexturePool* sharedPool);

    // Sizes the own pool to the rectangle and lays the mesh over it as one cell.
    virtual void setRect(const Rect& rect);
    void setClip(const Rect& rect) { clipRect_ = rect; }
    // Fills the missing targets: front and back from the shared pool when double-buffered, else
    // front from the own pool. Textures already held are kept.
    void acquireTargets(bool doubleBuffered);
    // Each target back to the pool it came from.
    void releaseTargets();
    // 0 front, 1 back; another index asserts and gives null.
    PooledTexture* target(int32_t index) const;
    void swapTargets() { useBack_ = !useBack_; }
    // Renders into the current target (back after an odd number of swaps, else front), cleared
    // to transparent black.
    void drawCurrent(const DrawProcedure& draw);
    // Renders into the front target cleared to transparent middle grey and, with extendEdges,
    // repeats the drawn area's last column and row one pixel further for sampling; the mesh to
    // draw the layer through.
    LayerGridMesh* drawLayer(const DrawProcedure& draw, bool extendEdges);
    // The textured batch begun with front, or the plain one begun with no texture.
    VertexBatch* beginBatch(bool textured);
    void flushBatch(VertexBatch* batch);

    RenderContext* context() const { return context_; }
    TexturePool* ownPool() const { return ownPool_.get(); }
    TexturePool* sharedPool() const { return sharedPool_; }
    const Rect& rect() const { return rect_; }
    const Rect& clipRect() const { return clipRect_; }
    LayerGridMesh* mesh() const { return mesh_.get(); }
    bool usesBack() const { return useBack_; }
    // The scratch texture of copies within a texture: 256 x 256, premultiplied, of no pool; made
    // on first use.
    PooledTexture* scratch();

protected:
    RenderTargetPair(RenderContext* context, TexturePool* sharedPool);
    void teardown() override;

private:
    // Pushes the texture's level 0 at the layer's corner, clears it, draws the visible part of
    // the texture's area and pops; nothing without a device texture.
    Rect drawInto(PooledTexture* texture, Color clear, const DrawProcedure& draw);

    RenderContext* context_ = nullptr;
    TexturePool* sharedPool_ = nullptr;
    Ref<TexturePool> ownPool_;
    Rect rect_;
    Rect clipRect_;
    Ref<VertexBatch> texturedBatch_;
    Ref<VertexBatch> plainBatch_;
    Ref<LayerGridMesh> mesh_;
    Ref<PooledTexture> front_;
    Ref<PooledTexture> back_;
    Ref<PooledTexture> scratch_;
    bool useBack_ = false;
};

} // namespace zt
