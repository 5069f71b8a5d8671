/*
 * Checks how texture kinds turn into Direct3D 9 formats, how creation parameters turn into shared
 * integer keys, and how textures are then made, written and read back. The first tests call the
 * mapping and key functions directly; the later ones create textures through a swap chain and
 * inspect them and the render device that tracks them. Pixels written by a lock go into a staging
 * texture, mark the owner dirty and reach the video memory texture on update, after which the
 * staging texture waits in a pool under its key. The key registry is global state that outlives a
 * single test, so a test that needs exact key numbers restarts it first.
 */
#include "gpu/resources/device_texture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/core/assert.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_volume_texture.h"
#include "gpu/resources/surface_formats.h"
#include "gpu/resources/texture_keys.h"
#include "host/d3d9/front/formats.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/gpu/target/target_fixture.h"

namespace zt {
namespace {

using namespace host;

TEST(TextureKinds, KindsBecomeFormatsUsagesPoolsAndLevels) {
    // Inputs are the first five columns, expected results the last four. A level count of 0 asks
    // Direct3D for the whole mipmap chain; a plain mipmapped kind gets it only with anisotropy,
    // and a render target stays at 1 even when mipmapped is set. Staging moves the pool to system
    // memory, and a wide target without wide support falls back to eight bits per channel.
    const struct {
        uint8_t kind;
        bool mipmapped;
        bool staging;
        bool anisotropy;
        bool wide;
        D3DFORMAT format;
        DWORD usage;
        D3DPOOL pool;
        UINT levels;
    } cases[] = {
        {textureKindPlain, false, false, true, true, D3DFMT_A8R8G8B8, 0, D3DPOOL_DEFAULT, 1},
        {textureKindPlain, true, false, true, true, D3DFMT_A8R8G8B8, 0, D3DPOOL_DEFAULT, 0},
        {textureKindPlain, true, false, false, true, D3DFMT_A8R8G8B8, 0, D3DPOOL_DEFAULT, 1},
        {textureKindPlain, true, true, true, true, D3DFMT_A8R8G8B8, 0, D3DPOOL_SYSTEMMEM, 0},
        {textureKindTarget, true, false, true, true, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 1},
        {textureKindPremultipliedTarget, false, false, true, true, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET,
         D3DPOOL_DEFAULT, 1},
        {textureKindLuminance, false, true, true, true, D3DFMT_L8, 0, D3DPOOL_SYSTEMMEM, 1},
        {textureKind565, false, false, true, true, D3DFMT_R5G6B5, 0, D3DPOOL_DEFAULT, 1},
        {textureKindWideTarget, false, false, true, true, D3DFMT_A16B16G16R16, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
         1},
        {textureKindWideTarget, false, false, true, false, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 1},
    };
    for (const auto& c : cases) {
        const TextureKindFormat made = textureKindFormat(c.kind, c.mipmapped, c.staging, c.anisotropy, c.wide);
        EXPECT_EQ(made.format, c.format) << int(c.kind);
        EXPECT_EQ(made.usage, c.usage) << int(c.kind);
        EXPECT_EQ(made.pool, c.pool) << int(c.kind);
        EXPECT_EQ(made.levels, c.levels) << int(c.kind);
    }
    // textureKindCount is used as a kind outside the valid range, which must assert rather than
    // yield some format.
    EXPECT_THROW(textureKindFormat(textureKindCount, false, false, true, true), AssertionFailure);
}

// The mapping is many to one: formats that differ only in whether the top bits are alpha or unused
// share a picture format, and so do the two single-byte formats. An unknown format asserts.
TEST(SurfaceFormats, DeviceFormatsMapToPictureFormats) {
    EXPECT_EQ(pixelFormatOfSurfaceFormat(D3DFMT_A8R8G8B8), bgra32Format);
    EXPECT_EQ(pixelFormatOfSurfaceFormat(D3DFMT_X8R8G8B8), bgra32Format);
    EXPECT_EQ(pixelFormatOfSurfaceFormat(D3DFMT_R5G6B5), rgb565Format);
    EXPECT_EQ(pixelFormatOfSurfaceFormat(D3DFMT_X1R5G5B5), rgb555Format);
    EXPECT_EQ(pixelFormatOfSurfaceFormat(D3DFMT_A1R5G5B5), rgb555Format);
    EXPECT_EQ(pixelFormatOfSurfaceFormat(D3DFMT_A8), grey8Format);
    EXPECT_EQ(pixelFormatOfSurfaceFormat(D3DFMT_L8), grey8Format);
    EXPECT_EQ(pixelFormatOfSurfaceFormat(D3DFMT_A16B16G16R16), rgba64Format);
    EXPECT_THROW(pixelFormatOfSurfaceFormat(D3DFMT_UNKNOWN), AssertionFailure);
}

TEST(TextureKeys, EqualCombinationsShareOneKey) {
    // The bucket is 5 * kind + 2 * width + 3 * height + mipmapped, modulo 512. Here 64 + 96 = 160;
    // the next line gives 612 % 512 = 100.
    EXPECT_EQ(textureKeyBucket(0, 32, 32, false), 160u);
    EXPECT_EQ(textureKeyBucket(1, 300, 2, true), (5u + 600u + 6u + 1u) % 512u);
    const int32_t key = textureKeyNumber(0, 32, 32, false);
    EXPECT_EQ(textureKeyNumber(0, 32, 32, false), key);
    EXPECT_NE(textureKeyNumber(0, 32, 32, true), key);
    EXPECT_NE(textureKeyNumber(1, 32, 32, false), key);
    // Two combinations of one bucket stay apart: widths 256 apart land in the same bucket.
    ASSERT_EQ(textureKeyBucket(0, 256, 4, false), textureKeyBucket(0, 512, 4, false));
    // With height 4 the sums are 512 + 12 and 1024 + 12, both bucket 12. The keys must still
    // differ and stay stable when asked for again, so a lookup has to compare the full combination
    // and not just the bucket.
    const int32_t narrow = textureKeyNumber(0, 256, 4, false);
    const int32_t wide = textureKeyNumber(0, 512, 4, false);
    EXPECT_NE(narrow, wide);
    EXPECT_EQ(textureKeyNumber(0, 256, 4, false), narrow);
    EXPECT_EQ(textureKeyNumber(0, 512, 4, false), wide);
}

TEST(TextureKeys, EntriesGrowByDoublingFromThirtyTwo) {
    // The registry lives for the whole program: start a fresh one for this test.
    stopTextureKeyRegistry();
    // After the restart numbering begins at 0 again, so keys given out earlier no longer hold.
    startTextureKeyRegistry();
    EXPECT_EQ(textureKeyCapacity(), 32);
    // New combinations are numbered in order of first use. The first 32 fill the initial capacity
    // and the 33rd, key 32, doubles it to 64.
    for (int32_t i = 0; i < 33; ++i) EXPECT_EQ(textureKeyNumber(0, 1000 + i, 1, false), i);
    EXPECT_EQ(textureKeyCount(), 33);
    EXPECT_EQ(textureKeyCapacity(), 64);
    // The first combination keeps its number after the growth, and asking for it again adds no
    // entry.
    EXPECT_EQ(textureKeyNumber(0, 1000, 1, false), 0);
}

// Gives a test a 64 x 48 window and its swap chain. Textures made through the chain are freed by
// the tests themselves, before TearDown frees the chain.
class DeviceTextures : public test::TargetTest {
protected:
    void SetUp() override {
        test::TargetTest::SetUp();
        subject = window({0, 0, 64, 48});
        chain = target(subject);
        ASSERT_NE(chain, nullptr);
    }
    void TearDown() override {
        // The chain goes before the base fixture is torn down. GoogleTest also runs TearDown after
        // a fatal failure in SetUp, so chain may still be null here.
        RefCountedObject::free(chain);
        test::TargetTest::TearDown();
    }
    RenderDevice* renderDevice() { return RenderDevice::of(subject); }

    ViewportSubject* subject = nullptr;
    WindowSwapChain* chain = nullptr;
};

TEST_F(DeviceTextures, ANewTextureJoinsTheRenderDevice) {
    DeviceTexture* t = chain->createTexture(textureKind565, 20, 10, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, textureKind565);
    EXPECT_EQ(t->pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(t->levelCount(), 1u);
    EXPECT_EQ(renderDevice()->textures.size(), 1u);
    DeviceSurface* level = t->surfaceLevel(0);
    ASSERT_NE(level, nullptr);
    // Asking twice for a level gives the same surface object, so pointers to it can be compared. A
    // level past the end, such as 3 of a one-level texture, answers null.
    EXPECT_EQ(t->surfaceLevel(0), level);
    EXPECT_FALSE(level->isRenderTarget());
    EXPECT_EQ(level->size().width, 20);
    EXPECT_EQ(level->pixelFormat(), rgb565Format);
    EXPECT_EQ(t->surfaceLevel(3), nullptr);
    // A mipmapped texture has its whole chain where anisotropic filtering is offered.
    DeviceTexture* mipmapped = chain->createTexture(textureKindPlain, 16, 16, true);
    ASSERT_NE(mipmapped, nullptr);
    // 16, 8, 4, 2 and 1 make five levels.
    EXPECT_EQ(mipmapped->levelCount(), 5u);
    t->free();
    mipmapped->free();
    // Freeing a texture also takes it off the render device's list.
    EXPECT_TRUE(renderDevice()->textures.empty());
}

TEST_F(DeviceTextures, AFailedCreationAnswersNullAndLeavesItsClassOnTheTarget) {
    // Makes the next CreateTexture call fail. The caller sees only null; the reason is kept in the
    // chain's lastResultClass, and no half-made texture may stay on the list.
    failNextD3D9Call("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(chain->createTexture(textureKindPlain, 8, 8, false), nullptr);
    EXPECT_EQ(chain->lastResultClass, DeviceResultClass::outOfVideoMemory);
    EXPECT_TRUE(renderDevice()->textures.empty());
}

TEST_F(DeviceTextures, AVideoMemoryLevelIsWrittenThroughOneStagingTexture) {
    DeviceTexture* t = chain->createTexture(textureKindPlain, 8, 4, false);
    ASSERT_NE(t, nullptr);
    DeviceSurface* level = t->surfaceLevel(0);
    Ref<BorrowedRowImage> first = level->lockRect({0, 0, 8, 4}, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent(), level);
    EXPECT_EQ(first->width(), 8);
    EXPECT_EQ(first->height(), 4);
    // Writes pixel (2, 1) of the level. The second lock starts at (2, 1), so the same pixel is its
    // row 0, column 0.
    first->row32(1)[2] = 0xFF112233;
    DeviceTexture* staging = t->staging;
    ASSERT_NE(staging, nullptr);
    EXPECT_TRUE(staging->isStaging());
    EXPECT_TRUE(level->unlockRect(first));
    // unlockRect resets the reference passed to it, so the picture can't be used after the unlock.
    EXPECT_FALSE(first);
    EXPECT_TRUE(t->dirty);
    Ref<BorrowedRowImage> second = level->lockRect({2, 1, 4, 3}, false);
    ASSERT_TRUE(second);
    // While the texture is still dirty a new lock reuses the attached staging texture, which is
    // why the earlier pixel can be read back before any upload.
    EXPECT_EQ(t->staging, staging);
    EXPECT_EQ(second->row32(0)[0], 0xFF112233u);
    EXPECT_TRUE(level->unlockRect(second));
    // Drawing copies the pixels up and gives the staging texture back to the pool.
    t->update();
    EXPECT_FALSE(t->dirty);
    EXPECT_EQ(t->staging, nullptr);
    // Spare staging textures are pooled by kind, size and mipmapping, so a texture with the same
    // combination has the same key.
    const int32_t key = textureKeyNumber(textureKindPlain, 8, 4, false);
    EXPECT_EQ(renderDevice()->spareStagingTextures(key), 1);
    const auto& preloads = backend->lastDevice()->preloads;
    // The update preloads the video memory texture exactly once; the serial identifies it in the
    // null device's record.
    EXPECT_EQ(std::count(preloads.begin(), preloads.end(), d3d9Serial(t->texture)), 1);
    // The next lock takes the spare one.
    Ref<BorrowedRowImage> third = level->lockRect({0, 0, 1, 1}, true);
    EXPECT_EQ(t->staging, staging);
    EXPECT_EQ(renderDevice()->spareStagingTextures(key), 0);
    EXPECT_TRUE(level->unlockRect(third));
    t->free();
    // Freeing a texture that still holds a staging texture returns that one to the pool, so the
    // count goes from 0 back to 1.
    EXPECT_EQ(renderDevice()->spareStagingTextures(key), 1);
}

TEST_F(DeviceTextures, ARenderTargetIsReadBackThroughASystemMemoryCopy) {
    DeviceTexture* t = chain->createTexture(textureKindTarget, 6, 5, false);
    ASSERT_NE(t, nullptr);
    DeviceSurface* level = t->surfaceLevel(0);
    ASSERT_TRUE(level->isRenderTarget());
    ASSERT_TRUE(chain->setRenderTarget(level));
    const Rect all{0, 0, 6, 5};
    ASSERT_TRUE(chain->clear(&all, 1, 0xFF336699, 1, clearTargetFlag));
    DeviceSurface* copy = nullptr;
    // The cast relies on the isRenderTarget check above. The copy comes back through the second
    // argument and is the caller's to free.
    ASSERT_TRUE(renderDevice()->readBackSurface(static_cast<RenderTargetSurface*>(level), copy));
    EXPECT_FALSE(copy->isRenderTarget());
    EXPECT_EQ(copy->size().height, 5);
    copy->free();
    Ref<RowImage> picture = createRowImage(6, 5, bgra32Format);
    ASSERT_TRUE(level->copyToImage(picture.get()));
    // The target format is X8R8G8B8, whose top byte carries no alpha, so only the colour bits are
    // compared.
    EXPECT_EQ(picture->row32(4)[5] & 0xFFFFFF, 0x336699u);
    t->free();
}

TEST_F(DeviceTextures, AVolumeLocksAsItsSlicesStacked) {
    DeviceVolumeTexture* volume = chain->createVolumeTexture(8, 16, 4);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->levelCount(), 1u);
    // The four slices of 16 rows appear as one picture 64 rows high. Row y of slice z is row z *
    // 16 + y, so row 63 is the last row of slice 3.
    Ref<RowImage> box = volume->lockBox(0, 0, 0, 0, 8, 16, 4);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width(), 8);
    EXPECT_EQ(box->height(), 64);
    ASSERT_NE(volume->staging, nullptr);
    box->row32(63)[7] = 0x01020304;
    EXPECT_TRUE(volume->unlockBox(0, box));
    EXPECT_TRUE(volume->dirty);
    // Uploads the staging pixels and clears the dirty mark that unlockBox set.
    EXPECT_TRUE(volume->updateFromStaging());
    EXPECT_FALSE(volume->dirty);
    volume->free();
}

// Builds on the plain target fixture rather than DeviceTextures, because the adapter has to be
// replaced before the window and chain are made.
class NarrowDeviceTextures : public test::TargetTest {};

TEST_F(NarrowDeviceTextures, WithoutWideTexturesOrAnisotropyKindsFallBack) {
    d3d9::NullAdapter narrow = d3d9::defaultNullAdapter();
    // Removes the 16-bit-per-channel format and the anisotropy capability before makeDevice, so
    // the new device finds neither.
    std::erase_if(narrow.formats, [](const d3d9::FormatSupport& s) { return s.format == D3DFMT_A16B16G16R16; });
    narrow.facts.caps.RasterCaps &= ~D3DPRASTERCAPS_ANISOTROPY;
    backend->setAdapters({narrow});
    makeDevice();
    ViewportSubject* subject = window({0, 0, 32, 32});
    WindowSwapChain* chain = target(subject);
    ASSERT_NE(chain, nullptr);
    EXPECT_FALSE(device->a16b16g16r16Supported);
    DeviceTexture* wide = chain->createTexture(textureKindWideTarget, 8, 8, false);
    ASSERT_NE(wide, nullptr);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(wide->surfaceLevel(0)->surface()->GetDesc(&desc), D3D_OK);
    // Creation still succeeds: the wide target drops to A8R8G8B8, and the mipmapped texture below
    // gets one level instead of five.
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    DeviceTexture* mipmapped = chain->createTexture(textureKindPlain, 16, 16, true);
    ASSERT_NE(mipmapped, nullptr);
    EXPECT_EQ(mipmapped->levelCount(), 1u);
    wide->free();
    mipmapped->free();
    chain->free();
}

} // namespace
} // namespace zt
