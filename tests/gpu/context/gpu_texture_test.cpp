#include "gpu/context/gpu_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/core/assert.h"
#include "gpu/gpu_constants.h"
#include "gpu/resources/batch_vertex.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "gpu/target/window_swap_chain.h"
#include "host/d3d9/d3d9.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/gpu/context/context_fixture.h"
#include "tests/gpu/context/level_pixels.h"

namespace zt {
namespace {

using namespace host;

// Paints content pixel (x, y) as 0xFF0000yx (y and x a byte each) and counts the paintings; its
// releases are recorded in order by name.
class PaintedTexture : public GpuTexture {
public:
    static Ref<PaintedTexture> create(RenderContext* owner, ImageSize size, int32_t name = 0,
                                      std::vector<int32_t>* releases = nullptr) {
        auto made = joined(Ref<PaintedTexture>::adopt(new PaintedTexture(owner)));
        made->setSize(size);
        made->name = name;
        made->releases = releases;
        return made;
    }
    void drawContents(RowImage* image) override {
        ++paintings;
        format = image->format();
        for (int32_t y = 0; y < image->height(); ++y)
            for (int32_t x = 0; x < image->width(); ++x)
                image->row32(y)[x] = 0xFF000000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x);
    }
    void releaseDevice() override {
        if (releases && currentDeviceTexture()) releases->push_back(name);
        GpuTexture::releaseDevice();
    }
    int paintings = 0;
    PixelFormat* format = nullptr;
    int32_t name = 0;
    std::vector<int32_t>* releases = nullptr;

protected:
    using GpuTexture::GpuTexture;
};

class Textures : public test::Context {
protected:
    void SetUp() override {
        Context::SetUp();
        context->setWindow(window({0, 0, 64, 48}));
        ASSERT_TRUE(context->isReady());
    }
};

TEST_F(Textures, SidesArePowersOfTwoOfAtLeast32AndNonPositiveSidesGiveNone) {
    struct Case {
        ImageSize content;
        int32_t width, height;
        double reciprocalWidth, reciprocalHeight;
    };
    const Case cases[] = {
        {{100, 20}, 128, 32, 1.0 / 128, 1.0 / 32},
        {{1, 1}, 32, 32, 1.0 / 32, 1.0 / 32},
        {{33, 64}, 64, 64, 1.0 / 64, 1.0 / 64},
        {{0, 0}, 0, 0, 0, 0},
        {{-5, 40}, 0, 64, 0, 1.0 / 64},
    };
    auto texture = GpuTexture::create(context.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.content.width << " x " << c.content.height);
        texture->setSize({7, 7});
        texture->setSize(c.content);
        EXPECT_EQ(texture->textureWidth(), c.width);
        EXPECT_EQ(texture->textureHeight(), c.height);
        EXPECT_EQ(texture->reciprocalWidth(), c.reciprocalWidth);
        EXPECT_EQ(texture->reciprocalHeight(), c.reciprocalHeight);
        EXPECT_EQ(texture->contentWidth(), c.content.width);
    }
    // A texture without a side of its own has no device texture, and its coordinates are 0.
    EXPECT_EQ(texture->deviceTexture(), nullptr);
    BatchVertex vertex;
    texture->scaleTextureCoordinates(vertex, 10, 32, 3);
    EXPECT_EQ(vertex.uv[3][0], 0);
    EXPECT_EQ(vertex.uv[3][1], 0.5f);
    EXPECT_THROW(texture->scaleTextureCoordinates(vertex, 1, 1, 8), AssertionFailure);
    EXPECT_THROW(GpuTexture::create(nullptr), AssertionFailure);
}

TEST_F(Textures, SizeAndKindChangesReleaseTheDeviceTexture) {
    auto texture = PaintedTexture::create(context.get(), {20, 20});
    ASSERT_NE(texture->deviceTexture(), nullptr);
    EXPECT_TRUE(texture->uploaded());
    EXPECT_EQ(texture->paintings, 1);
    // The same size changes nothing, and a texture that holds its contents is not painted again.
    texture->setSize({20, 20});
    ASSERT_NE(texture->currentDeviceTexture(), nullptr);
    texture->deviceTexture();
    EXPECT_EQ(texture->paintings, 1);
    texture->setSize({40, 20});
    EXPECT_EQ(texture->currentDeviceTexture(), nullptr);
    EXPECT_FALSE(texture->uploaded());
    ASSERT_NE(texture->deviceTexture(), nullptr);
    EXPECT_EQ(texture->currentDeviceTexture()->width, 64);
    texture->setKind(textureKindLuminance);
    EXPECT_EQ(texture->currentDeviceTexture(), nullptr);
    // A render target has nothing to upload.
    texture->setKind(textureKindTarget);
    ASSERT_NE(texture->deviceTexture(), nullptr);
    EXPECT_EQ(texture->currentDeviceTexture()->kind, textureKindTarget);
    EXPECT_TRUE(texture->uploaded());
    EXPECT_EQ(texture->paintings, 2);
    // The premultiplied flag reaches the device texture, now and when made again.
    texture->setPremultipliedAlpha(true);
    EXPECT_TRUE(texture->currentDeviceTexture()->premultiplied);
    context->releaseDeviceObjects();
    EXPECT_EQ(texture->currentDeviceTexture(), nullptr);
    ASSERT_NE(texture->deviceTexture(), nullptr);
    EXPECT_TRUE(texture->currentDeviceTexture()->premultiplied);
}

TEST_F(Textures, OnlyContentsThatFillTheTextureGetMipmapsEachLevelHalfTheOneAbove) {
    auto tile = PaintedTexture::create(context.get(), {64, 64});
    tile->setMipmapped(true);
    ASSERT_NE(tile->deviceTexture(), nullptr);
    ASSERT_EQ(tile->currentDeviceTexture()->levelCount(), 7u);
    EXPECT_TRUE(tile->uploaded());
    // Contents that fill the texture stand at its top. Level 1 pixel (x, y) is the truncated mean
    // of content pixels 2x..2x+1, 2y..2y+1: per byte (2y + 2y + 2y + 1 + 2y + 1) >> 2 = 2y.
    const std::vector<uint32_t> level1 = test::levelPixels(tile.get(), 1);
    ASSERT_EQ(level1.size(), 32u * 32u);
    for (uint32_t y : {0u, 5u, 31u})
        for (uint32_t x : {0u, 7u, 31u})
            EXPECT_EQ(level1[y * 32 + x], 0xFF000000u | (2 * y) << 8 | 2 * x) << x << " " << y;
    EXPECT_EQ(test::levelPixels(tile.get(), 6).size(), 1u);
    auto small = PaintedTexture::create(context.get(), {40, 64});
    small->setMipmapped(true);
    ASSERT_NE(small->deviceTexture(), nullptr);
    EXPECT_EQ(small->currentDeviceTexture()->levelCount(), 1u);
}

TEST_F(Textures, MipmappingAnUploadedTextureReleasesItOnlyTheFirstTime) {
    auto texture = PaintedTexture::create(context.get(), {32, 32});
    // Before any upload the device texture is kept.
    ASSERT_NE(texture->deviceTexture(), nullptr);
    texture->setMipmapped(true);
    EXPECT_EQ(texture->currentDeviceTexture(), nullptr);
    ASSERT_NE(texture->deviceTexture(), nullptr);
    EXPECT_GT(texture->currentDeviceTexture()->levelCount(), 1u);
    texture->setMipmapped(false);
    EXPECT_NE(texture->currentDeviceTexture(), nullptr);
    texture->setMipmapped(true);
    EXPECT_NE(texture->currentDeviceTexture(), nullptr);
    auto fresh = PaintedTexture::create(context.get(), {32, 32});
    fresh->setMipmapped(true);
    fresh->setMipmapped(false);
    ASSERT_NE(fresh->deviceTexture(), nullptr);
    fresh->setMipmapped(true);
    EXPECT_NE(fresh->currentDeviceTexture(), nullptr);
}

TEST_F(Textures, LevelLocksMeasureFromTheBottomAndContentsStandUpright) {
    auto texture = PaintedTexture::create(context.get(), {10, 10});
    ASSERT_NE(texture->deviceTexture(), nullptr);
    EXPECT_EQ(texture->format, bgra32Format);
    // Content row y at texture row 22 + y; the rows above stay clear.
    const std::vector<uint32_t> pixels = test::levelPixels(texture.get(), 0);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    EXPECT_EQ(pixels[21 * 32 + 0], 0u);
    EXPECT_EQ(pixels[22 * 32 + 3], 0xFF000003u);
    EXPECT_EQ(pixels[31 * 32 + 9], 0xFF000909u);
    EXPECT_EQ(pixels[31 * 32 + 10], 0u);
    // The rectangle (0, 0, 10, 10) locks rows 22..32 of the level.
    Ref<BorrowedRowImage> image;
    ASSERT_TRUE(texture->lockLevelRect({0, 0, 10, 10}, image, 0));
    EXPECT_EQ(image->height(), 10);
    EXPECT_EQ(image->row32(0)[3], 0xFF000003u);
    DeviceSurface* level = texture->currentDeviceTexture()->surfaceLevel(0);
    level->unlockRect(image);
    // Clipped to the texture; nothing left answers false, as does a texture without device side.
    ASSERT_TRUE(texture->lockLevelRect({-4, -4, 10, 40}, image, 0));
    EXPECT_EQ(image->height(), 32);
    level->unlockRect(image);
    EXPECT_FALSE(texture->lockLevelRect({40, 0, 50, 10}, image, 0));
    texture->releaseDevice();
    EXPECT_FALSE(texture->lockLevelRect({0, 0, 10, 10}, image, 0));
}

TEST_F(Textures, APremultipliedTextureIsPaintedInThePremultipliedFormat) {
    auto texture = PaintedTexture::create(context.get(), {32, 32});
    texture->setPremultipliedAlpha(true);
    ASSERT_NE(texture->deviceTexture(), nullptr);
    EXPECT_EQ(texture->format, bgra32PremultipliedFormat);
    EXPECT_EQ(test::levelPixels(texture.get(), 0)[1 * 32 + 2], 0xFF000102u);
}

TEST_F(Textures, AnUploadThatCannotLockALevelStaysNotUploadedAndTriesAgain) {
    auto texture = PaintedTexture::create(context.get(), {32, 32});
    failNextD3D9Call("LockRect", D3DERR_INVALIDCALL);
    ASSERT_NE(texture->deviceTexture(), nullptr);
    EXPECT_FALSE(texture->uploaded());
    EXPECT_EQ(texture->paintings, 0);
    texture->deviceTexture();
    EXPECT_TRUE(texture->uploaded());
    EXPECT_EQ(texture->paintings, 1);
    // Not ready: no device texture is made.
    auto later = PaintedTexture::create(context.get(), {32, 32});
    context->target()->state = targetSetUpPending;
    EXPECT_EQ(later->deviceTexture(), nullptr);
    context->target()->state = targetReady;
}

// Eight (or one) plain candidates, then a render target that video memory has no room for.
class Eviction : public Textures {
protected:
    void makeCandidates(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            candidates.push_back(PaintedTexture::create(context.get(), {32, 32}, i, &releases));
            ASSERT_NE(candidates.back()->deviceTexture(), nullptr);
        }
        // A render target that is not a candidate, and one without a device texture.
        other = PaintedTexture::create(context.get(), {32, 32}, 99, &releases);
        other->setKind(textureKindTarget);
        ASSERT_NE(other->deviceTexture(), nullptr);
        PaintedTexture::create(context.get(), {32, 32}, 98, &releases).detach()->free();
    }
    Ref<PaintedTexture> target(int32_t side = 64) {
        auto made = PaintedTexture::create(context.get(), {side, side}, 100, &releases);
        made->setKind(textureKindTarget);
        return made;
    }
    std::vector<int32_t> releases;
    std::vector<Ref<PaintedTexture>> candidates;
    Ref<PaintedTexture> other;
};

TEST_F(Eviction, TheFirstPassReleasesTheNewestHalfAndTriesAgain) {
    makeCandidates(8);
    // Room for the target once four candidates (4 KB each) are gone.
    setVideoMemoryBudget(videoMemoryInUse() + 4 * 32 * 32 * 4 - 1);
    log->take();
    auto wanted = target();
    ASSERT_NE(wanted->deviceTexture(), nullptr);
    EXPECT_EQ(releases, (std::vector<int32_t>{7, 6, 5, 4}));
    const std::vector<std::string> lines = log->take();
    const auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    };
    EXPECT_TRUE(has("candidates: 8"));
    EXPECT_TRUE(has("eviction (from, down to, pass, made): 7, 4, 1, 1"));
    EXPECT_TRUE(has("render target (kind, width, height, made): 1, 64, 64, 0"));
    // The candidates released make their device textures again on next use.
    EXPECT_NE(candidates[7]->deviceTexture(), nullptr);
}

TEST_F(Eviction, PassesEndAfterAFewHalvingsAndTheTargetStaysAbsent) {
    makeCandidates(8);
    setVideoMemoryBudget(videoMemoryInUse());
    log->take();
    // More than all candidates hold.
    auto wanted = target(128);
    EXPECT_EQ(wanted->deviceTexture(), nullptr);
    // Passes 1, 2 and 3; candidate 0 is kept.
    EXPECT_EQ(releases, (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1}));
    const std::vector<std::string> lines = log->take();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("eviction (from") != l.npos; }),
              3);
}

TEST_F(Eviction, ASingleCandidateIsNotReleased) {
    makeCandidates(1);
    setVideoMemoryBudget(videoMemoryInUse());
    auto wanted = target();
    EXPECT_EQ(wanted->deviceTexture(), nullptr);
    EXPECT_TRUE(releases.empty());
    // A failure other than video memory evicts nothing either.
    setVideoMemoryBudget(noVideoMemoryBudget);
    for (int32_t i = 1; i < 4; ++i) {
        candidates.push_back(PaintedTexture::create(context.get(), {32, 32}, i, &releases));
        ASSERT_NE(candidates.back()->deviceTexture(), nullptr);
    }
    failNextD3D9Call("CreateTexture", D3DERR_INVALIDCALL);
    EXPECT_EQ(wanted->deviceTexture(), nullptr);
    EXPECT_TRUE(releases.empty());
}

} // namespace
} // namespace zt
