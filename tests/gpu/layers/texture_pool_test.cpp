/*
 * Follows textures out of a pool and back: the size and kind they are made with, when a free one
 * is reused, and which ones the pool refuses. The size given to setSize is rounded up and decides
 * both what acquire makes and what release accepts. Free textures survive a setSize call only when
 * the rounded size stays the same. The last test begins a frame first, because it also looks at
 * the device texture behind the pooled one.
 */
#include "gpu/layers/texture_pool.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "gpu/resources/device_texture.h"
#include "tests/gpu/context/context_fixture.h"

namespace zt {
namespace {

class Pools : public test::Context {};

TEST_F(Pools, EachSideRoundsUpToAPowerOfTwo) {
    struct Case {
        int32_t width, height, wantWidth, wantHeight;
    };
    // The sides round independently: 600 is past 512 and goes to 1024, while 400 goes to 512.
    // Exact powers stay as they are, including 1.
    const Case cases[] = {{1000, 600, 1024, 1024}, {1000, 400, 1024, 512}, {512, 512, 512, 512}, {3, 1, 4, 1}};
    const Ref<TexturePool> pool = TexturePool::create(false, false);
    EXPECT_EQ(pool->size().width, texturePoolInitialSide);
    for (const Case& c : cases) {
        pool->setSize(c.width, c.height);
        EXPECT_EQ(pool->size().width, c.wantWidth) << c.width << " x " << c.height;
        EXPECT_EQ(pool->size().height, c.wantHeight) << c.width << " x " << c.height;
    }
}

TEST_F(Pools, TheKindFollowsTheFlags) {
    EXPECT_EQ(pooledTextureKind(false, false), textureKindTarget);
    EXPECT_EQ(pooledTextureKind(true, false), textureKindPremultipliedTarget);
    EXPECT_EQ(pooledTextureKind(true, true), textureKindWideTarget);
    // The wide flag, the second one, decides the kind whether or not the texture is premultiplied.
    EXPECT_EQ(pooledTextureKind(false, true), textureKindWideTarget);
    const Ref<TexturePool> pool = TexturePool::create(true, false);
    pool->setSize(100, 50);
    const Ref<PooledTexture> texture = pool->acquire(context.get());
    EXPECT_EQ(texture->kind(), textureKindPremultipliedTarget);
    EXPECT_TRUE(texture->premultiplied());
    // The content size is the rounded size, 128 by 64, and not the 100 by 50 asked for.
    EXPECT_EQ(texture->contentWidth(), 128);
    EXPECT_EQ(texture->contentHeight(), 64);
    EXPECT_EQ(texture->owner(), pool.get());
    pool->release(texture.get());
}

TEST_F(Pools, TheSameRoundedSizeKeepsTheFreeTexturesANewOneDropsThem) {
    const Ref<TexturePool> pool = TexturePool::create(false, false);
    pool->setSize(300, 200);
    Ref<PooledTexture> texture = pool->acquire(context.get());
    PooledTexture* first = texture.get();
    pool->release(texture.get());
    // With the local reference gone, the pool is what keeps the texture alive until the next
    // acquire returns the same pointer.
    texture.reset();
    ASSERT_EQ(pool->freeCount(), 1u);
    // Both 300 by 200 and 400 by 250 round to 512 by 256, so the free texture still fits. The
    // later width of 600 rounds to 1024 and empties the list.
    pool->setSize(400, 250);
    ASSERT_EQ(pool->freeCount(), 1u);
    texture = pool->acquire(context.get());
    EXPECT_EQ(texture.get(), first);
    EXPECT_EQ(pool->freeCount(), 0u);
    pool->release(texture.get());
    pool->setSize(600, 250);
    EXPECT_EQ(pool->freeCount(), 0u);
}

TEST_F(Pools, ReleasingNullDoesNothing) {
    const Ref<TexturePool> pool = TexturePool::create(false, false);
    pool->release(nullptr);
    EXPECT_EQ(pool->freeCount(), 0u);
}

TEST_F(Pools, ATextureOfAnotherSizeOrFlagAsserts) {
    const Ref<TexturePool> pool = TexturePool::create(false, false);
    pool->setSize(64, 64);
    // This texture differs from the pool in width alone, and the next one in the premultiplied
    // flag alone, so each condition is tried by itself. A refused texture is not added to the free
    // list.
    const Ref<PooledTexture> small = PooledTexture::create(context.get(), {32, 64}, false, false);
    EXPECT_THROW(pool->release(small.get()), AssertionFailure);
    const Ref<PooledTexture> premultiplied = PooledTexture::create(context.get(), {64, 64}, true, false);
    EXPECT_THROW(pool->release(premultiplied.get()), AssertionFailure);
    EXPECT_EQ(pool->freeCount(), 0u);
}

TEST_F(Pools, AFreedPooledTextureGoesBackToItsPool) {
    const Ref<TexturePool> pool = TexturePool::create(false, false);
    pool->setSize(64, 64);
    Ref<PooledTexture> texture = pool->acquire(context.get());
    PooledTexture* handedOut = texture.get();
    // The texture is handed to free instead of being dropped through the local reference. Freeing
    // puts it on its pool's list rather than destroying it, and its owner is null while it rests
    // there.
    PooledTexture::free(texture.detach());
    ASSERT_EQ(pool->freeCount(), 1u);
    EXPECT_EQ(handedOut->owner(), nullptr);
    EXPECT_GE(handedOut->referenceCount(), 1);
    EXPECT_EQ(pool->acquire(context.get()).get(), handedOut);
}

TEST_F(Pools, AcquireMakesTheDeviceTextureOnAReadyContext) {
    context->setWindow(window({0, 0, 64, 48}));
    context->beginFrame();
    ASSERT_TRUE(context->isReady());
    const Ref<TexturePool> pool = TexturePool::create(false, true);
    // The second flag is set here, so the device texture must carry the wide kind as well.
    pool->setSize(64, 64);
    const Ref<PooledTexture> texture = pool->acquire(context.get());
    ASSERT_NE(texture->currentDeviceTexture(), nullptr);
    EXPECT_EQ(texture->currentDeviceTexture()->kind, textureKindWideTarget);
    pool->release(texture.get());
    context->endFrame(false);
}

} // namespace
} // namespace zt
