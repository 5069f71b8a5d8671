// Video frame surfaces over the recording null device: layouts, padded locks and their edges,
// destruction, a device lost while a decoder thread holds a plane, and a decoder writing frames
// while the main thread draws them and makes its target again.
#include "gpu/video/video_frame_surface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <span>
#include <thread>

#include "drawing/geometry/affine_basis.h"
#include "foundation/core/assert.h"
#include "gpu/resources/device_surface.h"
#include "gpu/video/video_plane_texture.h"
#include "host/d3d9/d3d9.h"
#include "host/d3d9/null/null_backend.h"
#include "tests/gpu/context/context_fixture.h"

namespace zt {
namespace {

using namespace host;

class VideoSurfaces : public test::Context {
protected:
    void SetUp() override {
        Context::SetUp();
        context->setWindow(window({0, 0, 64, 48}));
        ASSERT_TRUE(context->isReady());
    }
    // Locks, checks the picture's size and unlocks.
    void expectLock(VideoFrameSurface* surface, PlaneKind kind, int32_t width, int32_t height) {
        Ref<RowImage> image = surface->lockPlane(kind);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), width);
        EXPECT_EQ(image->height(), height);
        EXPECT_TRUE(surface->unlockPlane(kind, image.get()));
    }
    // One frame drawing the planes over their rectangles.
    void drawFrame(std::span<GpuTexture* const> planes, std::span<const RectF> rects) {
        AffineBasis3 basis;
        initAffineBasis3(basis, {}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        context->beginFrame();
        context->clearTarget(0, false);
        context->drawTexturedQuad(planes, static_cast<int32_t>(planes.size()), basis, {0, 0}, rects, 0xFFFFFFFF,
                                  0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
        context->endFrame(false);
    }
};

TEST_F(VideoSurfaces, PlanesArePaddedAndChromaIsLockedAtHalfThePaddedSize) {
    const struct {
        int32_t width, height, paddedWidth, paddedHeight;
    } cases[] = {{100, 50, 108, 58}, {1920, 1080, 1928, 1088}, {30, 20, 32, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), c.width, c.height, false);
        EXPECT_EQ(surface->paddedWidth(), c.paddedWidth);
        EXPECT_EQ(surface->paddedHeight(), c.paddedHeight);
        expectLock(surface.get(), PlaneKind::y, c.paddedWidth, c.paddedHeight);
        expectLock(surface.get(), PlaneKind::u, c.paddedWidth / 2, c.paddedHeight / 2);
        expectLock(surface.get(), PlaneKind::v, c.paddedWidth / 2, c.paddedHeight / 2);
        EXPECT_FALSE(surface->lockPlane(PlaneKind::bgra32));
        EXPECT_EQ(surface->writeDepth(), 0);
    }
}

TEST_F(VideoSurfaces, UnlockingRepeatsTheLastColumnAndRowIntoThePadding) {
    Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), 100, 50, false);
    const struct {
        PlaneKind kind;
        int32_t width, height;
    } planes[] = {{PlaneKind::y, 100, 50}, {PlaneKind::u, 50, 25}};
    for (const auto& p : planes) {
        SCOPED_TRACE(static_cast<int>(p.kind));
        Ref<RowImage> image = surface->lockPlane(p.kind);
        ASSERT_TRUE(image);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) image->row(y)[x] = static_cast<uint8_t>(x * 3 + y);
        ASSERT_TRUE(surface->unlockPlane(p.kind, image.get()));
        // Locked again before drawing: the same memory.
        image = surface->lockPlane(p.kind);
        ASSERT_TRUE(image);
        for (int32_t y = 0; y < image->height(); ++y)
            for (int32_t x = 0; x < image->width(); ++x) {
                const int32_t sourceX = std::min(x, p.width - 1), sourceY = std::min(y, p.height - 1);
                ASSERT_EQ(image->row(y)[x], static_cast<uint8_t>(sourceX * 3 + sourceY)) << x << "," << y;
            }
        ASSERT_TRUE(surface->unlockPlane(p.kind, image.get()));
    }
}

TEST_F(VideoSurfaces, PlanesHoldTheFrameInTheTopRowsOfTheirTextures) {
    // Padded 48 x 28 in a 64 x 32 luma texture, 24 x 14 in a 32 x 32 chroma one: drawing samples
    // a frame pixel at its own coordinates, so the frame must start at the texture's top row.
    Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), 40, 20, false);
    for (const PlaneKind kind : {PlaneKind::y, PlaneKind::u}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Ref<RowImage> image = surface->lockPlane(kind);
        ASSERT_TRUE(image);
        const int32_t frameHeight = kind == PlaneKind::y ? 20 : 10;
        for (int32_t y = 0; y < frameHeight; ++y)
            for (int32_t x = 0; x < image->width(); ++x) image->row(y)[x] = static_cast<uint8_t>(y + 1);
        ASSERT_TRUE(surface->unlockPlane(kind, image.get()));
        VideoPlaneTexture* texture = surface->plane(kind);
        ASSERT_LT(image->height(), texture->textureHeight());
        Ref<BorrowedRowImage> whole;
        ASSERT_TRUE(texture->lockLevelRect({0, 0, texture->textureWidth(), texture->textureHeight()}, whole, 0));
        EXPECT_EQ(whole->row(0)[0], 1);
        EXPECT_EQ(whole->row(frameHeight - 1)[0], frameHeight);
        // The padding below the frame repeats its last row.
        EXPECT_EQ(whole->row(image->height() - 1)[0], frameHeight);
        EXPECT_TRUE(texture->currentDeviceTexture()->surfaceLevel(0)->unlockRect(whole));
    }
}

TEST_F(VideoSurfaces, TheLayoutFollowsTheDeviceAndTheRequest) {
    const struct {
        bool pixelShaders;
        bool rgb32;
        PlaneKind holds;
    } cases[] = {{true, false, PlaneKind::y},
                 {true, true, PlaneKind::bgra32},
                 {false, false, PlaneKind::grey565},
                 {false, true, PlaneKind::bgra32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pixel shaders " << c.pixelShaders << " rgb32 " << c.rgb32);
        context.reset();
        d3d9::NullAdapter adapter = d3d9::defaultNullAdapter();
        if (!c.pixelShaders) adapter.facts.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
        backend->setAdapters({adapter});
        stopGraphicsDeviceInstanceModule();
        startGraphicsDeviceInstanceModule();
        context = RenderContext::create();
        context->setWindow(window({0, 0, 64, 48}));
        Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), 64, 32, c.rgb32);
        for (const PlaneKind kind : {PlaneKind::y, PlaneKind::u, PlaneKind::v, PlaneKind::grey565, PlaneKind::bgra32}) {
            const bool wanted = c.holds == PlaneKind::y ? kind <= PlaneKind::v : kind == c.holds;
            EXPECT_EQ(surface->plane(kind) != nullptr, wanted) << static_cast<int>(kind);
        }
        EXPECT_EQ(surface->rgb32(), c.rgb32);
        EXPECT_EQ(surface->greyFallback(), c.holds == PlaneKind::grey565);
        expectLock(surface.get(), c.holds, 64, 32);
    }
}

int destroyedCalls = 0;
void countDestroyed(void*, VideoFrameSurface*) {
    ++destroyedCalls;
}

TEST_F(VideoSurfaces, DestroyingCallsTheOwnerOnceAndAssertsWhileAPlaneIsLocked) {
    destroyedCalls = 0;
    Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), 64, 32, false);
    surface->setOnDestroyed(countDestroyed, nullptr);
    surface.reset();
    EXPECT_EQ(destroyedCalls, 1);

    // Detaching forgets the owner.
    surface = VideoFrameSurface::create(context.get(), 64, 32, false);
    surface->setOnDestroyed(countDestroyed, nullptr);
    surface->detach();
    EXPECT_EQ(surface->plane(PlaneKind::y), nullptr);
    surface.reset();
    EXPECT_EQ(destroyedCalls, 1);

    surface = VideoFrameSurface::create(context.get(), 64, 32, false);
    Ref<RowImage> image = surface->lockPlane(PlaneKind::y);
    ASSERT_TRUE(image);
    VideoFrameSurface* raw = surface.detach();
    EXPECT_THROW(raw->free(), AssertionFailure);
}

TEST_F(VideoSurfaces, UnlockingWithoutALockAsserts) {
    Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), 64, 32, false);
    Ref<RowImage> other = createRowImage(8, 8, grey8Format);
    EXPECT_THROW(surface->unlockPlane(PlaneKind::y, other.get()), AssertionFailure);
    EXPECT_THROW(surface->lockPlane(static_cast<PlaneKind>(5)), AssertionFailure);
}

// A decoder thread holds the Y plane while the main thread loses the device and makes a new
// target, frame after frame: each unlock answers false, raises the flag, and the next frame is
// written into the new texture.
TEST_F(VideoSurfaces, ADeviceLostWhileADecoderHoldsAPlaneMakesTheUnlockFail) {
    Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), 64, 32, false);
    enum Phase { idle, locked, lost, stopped };
    std::atomic<int> phase{idle};
    constexpr int frames = 300;
    // Spins until the phase is reached; false when that never happens.
    const auto awaitPhase = [&](int wanted) {
        for (long spins = 0; spins < 100000000L; ++spins) {
            if (phase.load() == wanted) return true;
            std::this_thread::yield();
        }
        return false;
    };
    int refused = 0, failedLocks = 0;
    std::thread decoder([&] {
        for (int frame = 0; frame < frames; ++frame) {
            Ref<RowImage> image = surface->lockPlane(PlaneKind::y);
            if (!image) {
                ++failedLocks;
                break;
            }
            phase = locked;
            if (!awaitPhase(lost)) break;
            for (int32_t y = 0; y < 32; ++y) image->row(y)[0] = static_cast<uint8_t>(y);
            if (!surface->unlockPlane(PlaneKind::y, image.get())) ++refused;
            phase = idle;
        }
        phase = stopped;
    });
    for (int frame = 0; frame < frames; ++frame) {
        if (!awaitPhase(locked)) break;
        failNextD3D9Call("Clear", D3DERR_DEVICELOST);
        context->beginFrame();
        context->clearTarget(0, false);
        context->endFrame(false);
        context->beginFrame();
        context->endFrame(false);
        phase = lost;
    }
    decoder.join();
    EXPECT_EQ(failedLocks, 0);
    EXPECT_EQ(refused, frames);
    EXPECT_TRUE(surface->flag());
    EXPECT_EQ(surface->writeDepth(), 0);
    // A frame without a loss is written.
    Ref<RowImage> image = surface->lockPlane(PlaneKind::y);
    ASSERT_TRUE(image);
    EXPECT_TRUE(surface->unlockPlane(PlaneKind::y, image.get()));
}

// A frame written and not committed leaves the plane's staging texture newer than the texture.
// The next lock writes into a staging texture that a draw in the meantime must leave alone.
TEST_F(VideoSurfaces, ADrawWhileAPlaneIsLockedAgainLeavesTheLockItsStagingTexture) {
    Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), 64, 32, false);
    Ref<RowImage> image = surface->lockPlane(PlaneKind::y);
    ASSERT_TRUE(image);
    image->row(0)[0] = 1;
    ASSERT_TRUE(surface->unlockPlane(PlaneKind::y, image.get()));
    image = surface->lockPlane(PlaneKind::y);
    ASSERT_TRUE(image);
    image->row(0)[0] = 2;
    GpuTexture* const planes[] = {surface->plane(PlaneKind::y)};
    const RectF rects[] = {{0, 0, 64, 32}};
    drawFrame(planes, rects);
    EXPECT_TRUE(surface->unlockPlane(PlaneKind::y, image.get()));
    EXPECT_EQ(surface->writeDepth(), 0);
}

// A decoder writes three-plane frames while the main thread draws them and, every few frames,
// makes its target again or loses its device. No plane lock is left open, and once the decoder is
// done a frame is written into the textures of the last target.
TEST_F(VideoSurfaces, ADecoderWritesFramesWhileTheMainThreadDrawsThemAndMakesItsTargetAgain) {
    Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), 64, 32, false);
    const PlaneKind kinds[] = {PlaneKind::y, PlaneKind::u, PlaneKind::v};
    constexpr int frames = 200;
    std::atomic<bool> done{false};
    std::thread decoder([&] {
        for (int frame = 0; frame < frames; ++frame) {
            Ref<RowImage> images[3];
            bool written = true;
            for (int i = 0; i < 3; ++i) {
                images[i] = surface->lockPlane(kinds[i]);
                if (images[i])
                    images[i]->row(0)[0] = static_cast<uint8_t>(frame);
                else
                    written = false;
            }
            for (int i = 0; i < 3; ++i)
                if (images[i]) written = surface->unlockPlane(kinds[i], images[i].get()) && written;
            if (written) surface->commit();
        }
        done = true;
    });
    GpuTexture* const planes[] = {surface->plane(PlaneKind::y), surface->plane(PlaneKind::u),
                                  surface->plane(PlaneKind::v)};
    const RectF rects[] = {{0, 0, 64, 32}, {0, 0, 32, 16}, {0, 0, 32, 16}};
    for (int frame = 0; !done || frame < frames; ++frame) {
        if (frame % 5 == 4) context->releaseTarget();
        if (frame % 13 == 12) failNextD3D9Call("Clear", D3DERR_DEVICELOST);
        drawFrame(planes, rects);
    }
    decoder.join();
    EXPECT_EQ(surface->writeDepth(), 0);
    context->beginFrame();
    context->endFrame(false);
    ASSERT_TRUE(context->isReady());
    for (const PlaneKind kind : kinds)
        expectLock(surface.get(), kind, kind == PlaneKind::y ? 64 : 32, kind == PlaneKind::y ? 32 : 16);
}

} // namespace
} // namespace zt
