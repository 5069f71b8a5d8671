/*
 * Recycles render textures of one size. Acquiring takes a free texture or makes one and gives it a
 * reference to the pool; freeing it moves it back to the free list and drops that reference. So a
 * texture in use keeps its pool alive, while a free one is kept by the pool, and the two do not
 * hold each other at the same time.
 */
#include "gpu/layers/texture_pool.h"

#include <algorithm>
#include <utility>

#include "foundation/containers/bits.h"
#include "foundation/core/assert.h"
#include "gpu/resources/device_texture.h"

namespace zt {

uint8_t pooledTextureKind(bool premultiplied, bool wide) {
    // Wide wins over premultiplied, so both flags together give the wide kind; the alpha flag is
    // stored separately on the texture.
    if (wide) return textureKindWideTarget;
    return premultiplied ? textureKindPremultipliedTarget : textureKindTarget;
}

PooledTexture::PooledTexture(RenderContext* context, ImageSize size, bool premultiplied, bool wide)
    : GpuTexture(context) {
    setSize(size);
    setKind(pooledTextureKind(premultiplied, wide));
    setPremultipliedAlpha(premultiplied);
}

Ref<PooledTexture> PooledTexture::create(RenderContext* context, ImageSize size, bool premultiplied, bool wide) {
    ZT_ASSERT(context, "pooled texture without context");
    return joined(Ref<PooledTexture>::adopt(new PooledTexture(context, size, premultiplied, wide)));
}

void PooledTexture::free() {
    if (owner_) {
        // The pool takes a reference of its own before this one goes.
        const Ref<TexturePool> pool = std::move(owner_);
        pool->release(this);
    }
    RefCountedObject::free();
}

void PooledTexture::teardown() {
    owner_.reset();
    GpuTexture::teardown();
}

TexturePool::TexturePool(bool premultiplied, bool wide)
    : premultiplied_(premultiplied)
    , wide_(wide) {}

Ref<TexturePool> TexturePool::create(bool premultiplied, bool wide) {
    return Ref<TexturePool>::adopt(new TexturePool(premultiplied, wide));
}

void TexturePool::teardown() {
    free_.clear();
    RefCountedObject::teardown();
}

// A size of 300 x 200 becomes 512 x 256, so a change to 400 x 250 keeps the free textures.
// Negative sides are raised to 0 first, since as unsigned numbers they would be huge.
void TexturePool::setSize(int32_t width, int32_t height) {
    // An empty side gives a pool of textures that are never made.
    const ImageSize rounded{static_cast<int32_t>(nextPowerOfTwo(static_cast<uint32_t>(std::max(width, 0)))),
                            static_cast<int32_t>(nextPowerOfTwo(static_cast<uint32_t>(std::max(height, 0))))};
    if (rounded.width == size_.width && rounded.height == size_.height) return;
    // Textures still handed out are not touched, but they no longer match the pool and would fail
    // the size assert in release.
    free_.clear();
    size_ = rounded;
}

Ref<PooledTexture> TexturePool::acquire(RenderContext* context) {
    Ref<PooledTexture> texture;
    if (!free_.empty()) {
        // A reused texture keeps the context it was made with; the argument counts just for a new
        // one, so callers of one pool should pass the same context.
        texture = std::move(free_.back());
        free_.pop_back();
    } else {
        texture = PooledTexture::create(context, size_, premultiplied_, wide_);
    }
    texture->owner_ = Ref<TexturePool>::share(this);
    texture->deviceTexture();
    return texture;
}

void TexturePool::release(PooledTexture* texture) {
    if (!texture) return;
    ZT_ASSERT(texture->contentWidth() == size_.width && texture->contentHeight() == size_.height,
              "texture of another size released to a pool");
    ZT_ASSERT(texture->premultiplied() == premultiplied_, "texture of another alpha kind released to a pool");
    // A free texture must not hold its pool, or the two would keep each other alive.
    texture->owner_.reset();
    free_.push_back(Ref<PooledTexture>::share(texture));
}

} // namespace zt
