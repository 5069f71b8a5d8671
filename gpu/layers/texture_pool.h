#pragma once
// TexturePool: released render textures of one power-of-two size and one kind, kept for the next
// offscreen pass. A changing viewport reuses them as long as its rounded size stays the same.
// PooledTexture: a render texture handed out by a pool; giving it up with free() while it has an
// owner pool puts it back there instead of destroying it.
// A holder gives its texture back with PooledTexture::free(ref.detach()): a Ref that simply goes
// out of scope frees through the base class, and the texture is destroyed instead of reused.
#include <cstdint>
#include <vector>

#include "foundation/core/ref.h"
#include "gpu/context/gpu_texture.h"
#include "gpu/gpu_constants.h"

namespace zt {

class TexturePool;

class PooledTexture : public GpuTexture {
public:
    // A render texture of the size, of the kind the flags give (see pooledTextureKind).
    static Ref<PooledTexture> create(RenderContext* context, ImageSize size, bool premultiplied, bool wide);
    // With an owner pool: back to it; otherwise the usual free.
    void free();
    static void free(PooledTexture* texture) {
        if (texture) texture->free();
    }
    TexturePool* owner() const { return owner_.get(); }

protected:
    PooledTexture(RenderContext* context, ImageSize size, bool premultiplied, bool wide);
    void teardown() override;

private:
    friend class TexturePool;
    // Held while the texture is handed out, so the pool outlives it.
    Ref<TexturePool> owner_;
};

// Wide: 16 bits per channel; else premultiplied or plain 8-bit render target.
uint8_t pooledTextureKind(bool premultiplied, bool wide);

class TexturePool : public RefCountedObject {
public:
    static Ref<TexturePool> create(bool premultiplied, bool wide);
    // Each side rounded up to a power of two; a new rounded size drops the free textures.
    void setSize(int32_t width, int32_t height);
    // The last released texture or a new one, its device texture made now when the context is
    // ready.
    Ref<PooledTexture> acquire(RenderContext* context);
    // Nothing for null; the texture must be of the pool's size and premultiplied flag.
    void release(PooledTexture* texture);
    ImageSize size() const { return size_; }
    bool premultiplied() const { return premultiplied_; }
    bool wide() const { return wide_; }
    size_t freeCount() const { return free_.size(); }

protected:
    TexturePool(bool premultiplied, bool wide);
    void teardown() override;

private:
    std::vector<Ref<PooledTexture>> free_;
    // The owner sets the size at once.
    ImageSize size_{texturePoolInitialSide, texturePoolInitialSide};
    bool premultiplied_ = false;
    bool wide_ = false;
};

} // namespace zt
