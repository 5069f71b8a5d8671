// The scene view over the recording null device: frames, the choice of effect by the item's
// effect value, the opacity layer's parameter, the viewport helpers and read-back.
#include "gpu/scene/scene_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gpu/video/video_frame_surface.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/gpu/scene/scene_fixture.h"

namespace zt {
namespace {

using test::makeItem;

// Drives a scene view over a device that records draws, clears and presents, and checks which
// targets and programs a drawn item ends up using. Drawing tests note the length of the draw list
// first and then look only at what was added, since the device is shared with the fixture's own
// set-up. An item's effect value picks the path: plain, blurred or through the opacity layer.
// Other tests cover nesting of frames, the textures returned to the pools, viewport arithmetic and
// read-back.
class SceneViewTest : public test::Scene {
protected:
    // The draws since index from, by program.
    std::vector<const host::d3d9::DrawRecord*> drawsOf(size_t from, int32_t program) {
        // The pointers refer to the device's own records, so use them before anything else is
        // drawn.
        std::vector<const host::d3d9::DrawRecord*> found;
        for (size_t i = from; i < device().draws.size(); ++i)
            if (programOf(device().draws[i]) == program) found.push_back(&device().draws[i]);
        return found;
    }
};

// NaN belongs here because every ordered comparison with it is false, so it must land on the plain
// path and not on either effect.
TEST_F(SceneViewTest, AnEffectValueOfZeroIsDrawnPlainlyOntoTheTarget) {
    // Below the threshold, and a value that is no number.
    for (const float effect : {0.0f, static_cast<float>(blurThreshold) / 2, NAN}) {
        const auto item = makeItem(effect, [](SceneView* v) { fill(v, 10, 10, 50, 40, makeColor(255, 0, 0, 255)); });
        const size_t before = device().draws.size();
        EXPECT_TRUE(view->drawItem(item.get(), test::fullPlacement()));
        EXPECT_EQ(item->draws, 1);
        EXPECT_EQ(item->afterFrames, 1);
        // Exactly one draw means the item went straight to the back buffer with no offscreen pass.
        // The assertion also guards the reads of the last record below.
        ASSERT_EQ(device().draws.size(), before + 1) << effect;
        EXPECT_EQ(device().draws.back().target, backBuffer);
        // For a draw without a pixel program, programOf answers -1.
        EXPECT_EQ(programOf(device().draws.back()), -1);
        EXPECT_EQ(view->frameDepth, 0);
    }
}

// The threshold itself already counts as blur, so the comparison has to be inclusive. At that
// value the mix starts from 0, which lets the effect set in without a jump.
TEST_F(SceneViewTest, AnEffectValueAtTheThresholdIsBlurredThroughTheMix) {
    const auto item =
        makeItem(static_cast<float>(blurThreshold), [](SceneView* v) { fill(v, 10, 10, 50, 40, 0xFFFF0000); });
    const size_t before = device().draws.size();
    EXPECT_TRUE(view->drawItem(item.get(), test::fullPlacement()));
    // The item into the sharp texture, its half-size copy, the mix onto the target.
    ASSERT_EQ(device().draws.size(), before + 3);
    EXPECT_NE(device().draws[before].target, backBuffer);
    EXPECT_NE(device().draws[before + 1].target, device().draws[before].target);
    const host::d3d9::DrawRecord& mix = device().draws[before + 2];
    EXPECT_EQ(programOf(mix), pixelProgram::blurMix);
    EXPECT_EQ(mix.target, backBuffer);
    EXPECT_FLOAT_EQ(constant(mix, 0, 0), 0.0f);
    // The dirty area follows what the item filled, not the whole viewport: the fill at 10, 10 of
    // size 50 by 40 gives left 10 and bottom 10 + 40 = 50.
    EXPECT_EQ(view->dirty.left, 10);
    EXPECT_EQ(view->dirty.bottom, 50);
    EXPECT_EQ(view->effectBusy, 0);
    // Every pooled texture went back.
    EXPECT_EQ(view->fullPool->freeCount(), 1u);
    // Both half-size textures are free again, as is the single full-size one. A missing return
    // here would make later effects run on a drained pool.
    EXPECT_EQ(view->halfPool->freeCount(), 2u);
}

TEST_F(SceneViewTest, ANegativeEffectValueGoesThroughTheOpacityLayerScaledByTheViewport) {
    const auto item = makeItem(-0.5f, [](SceneView* v) { fill(v, 10, 10, 50, 40, 0xFFFF0000); });
    ViewportSpec placement = test::fullPlacement();
    // Two scene units per pixel.
    placement.sceneRect = rectFFromSize(1280, 960);
    const size_t before = device().draws.size();
    const size_t clears = device().clears.size();
    EXPECT_TRUE(view->drawItem(item.get(), placement));
    ASSERT_EQ(device().draws.size(), before + 2);
    EXPECT_NE(device().draws[before].target, backBuffer);
    const host::d3d9::DrawRecord& layer = device().draws[before + 1];
    EXPECT_EQ(programOf(layer), pixelProgram::layerFilter);
    EXPECT_EQ(layer.target, backBuffer);
    // The magnitude of the effect value times the scene units per pixel: 0.5 * 2 = 1.
    EXPECT_FLOAT_EQ(constant(layer, 2, 0), 1.0f);
    // One texel of the offscreen texture. Its sides are powers of two, so 640 by 480 is held in
    // 1024 by 512.
    EXPECT_FLOAT_EQ(constant(layer, 0, 0), 1.0f / 1024);
    EXPECT_FLOAT_EQ(constant(layer, 0, 1), 1.0f / 512);
    EXPECT_FLOAT_EQ(constant(layer, 1, 0), 0.0f);
    ASSERT_GT(device().clears.size(), clears);
    // The old length of the clear list is the index of the first new clear, the one that prepares
    // the offscreen texture before the item draws.
    EXPECT_EQ(device().clears[clears].color, contentClearColor);
    // The layer is let go once it has been drawn, and its texture is back in the pool.
    EXPECT_EQ(view->opacityLayer.get(), nullptr);
    EXPECT_EQ(view->fullPool->freeCount(), 1u);
    // The program stack is empty again: the next draw runs no program.
    fill(view.get(), 0, 0, 1, 1, 0xFF00FF00);
    EXPECT_TRUE(device().draws.back().pixelShader.empty());
}

TEST_F(SceneViewTest, AnOutermostEffectRunsInsideOneFrame) {
    // No frame open: the view's own frame brackets the effect, and the item still draws into
    // the offscreen texture rather than onto the window.
    context->endFrame(false);
    for (const float effect : {-0.5f, 1.5f}) {
        const auto item = makeItem(effect, [](SceneView* v) { fill(v, 10, 10, 50, 40, 0xFFFF0000); });
        const size_t before = device().draws.size();
        const size_t presents = device().presents.size();
        EXPECT_TRUE(view->drawItem(item.get(), test::fullPlacement()));
        EXPECT_EQ(item->afterFrames, 1) << effect;
        // One present per item, although the effect takes several passes: the passes must not open
        // frames of their own.
        EXPECT_EQ(device().presents.size(), presents + 1) << effect;
        // The frame's own quad on the back buffer (they take turns), then the item's fill.
        ASSERT_GT(device().draws.size(), before + 2) << effect;
        // The window's target is read from the frame's first draw, as the fixture's backBuffer may
        // not be the one in turn.
        const uint64_t window = device().draws[before].target;
        EXPECT_NE(device().draws[before + 1].target, window) << effect;
        EXPECT_EQ(device().draws.back().target, window) << effect;
        EXPECT_EQ(context->frameDepth(), 0);
        EXPECT_EQ(view->frameDepth, 0);
    }
}

// Inside a blur, an item whose own value asks for the opacity layer or for a stronger blur is
// drawn plainly into the outer item's texture. That keeps one set of effect textures in use at a
// time.
TEST_F(SceneViewTest, NothingInsideABlurStartsASecondEffect) {
    const auto inner = makeItem(-1, [](SceneView* v) { fill(v, 20, 20, 10, 10, 0xFF00FF00); });
    const auto blurredInner = makeItem(5, [](SceneView* v) { fill(v, 30, 30, 10, 10, 0xFF0000FF); });
    const auto outer = makeItem(static_cast<float>(blurThreshold), [&](SceneView* v) {
        fill(v, 10, 10, 50, 40, 0xFFFF0000);
        v->drawItem(inner.get(), test::fullPlacement());
        v->drawItem(blurredInner.get(), test::fullPlacement());
    });
    const size_t before = device().draws.size();
    view->drawItem(outer.get(), test::fullPlacement());
    EXPECT_EQ(inner->draws, 1);
    EXPECT_EQ(blurredInner->draws, 1);
    // Three fills into one texture, the half-size copy and one mix.
    ASSERT_EQ(device().draws.size(), before + 5);
    for (size_t i = before; i < before + 3; ++i) EXPECT_EQ(device().draws[i].target, device().draws[before].target);
    EXPECT_TRUE(drawsOf(before, pixelProgram::layerFilter).empty());
    EXPECT_EQ(drawsOf(before, pixelProgram::blurMix).size(), 1u);
    // The inner value of 5 must not leak into the outer blur, which at the threshold needs no
    // horizontal pass.
    EXPECT_TRUE(drawsOf(before, pixelProgram::blurHorizontal).empty());
}

// With nothing filled there is nothing to copy or mix, so even the final pass onto the target is
// left out. The textures taken for the attempt must still go back.
TEST_F(SceneViewTest, ABlurOfAnItemThatDrawsNothingDrawsNothing) {
    const auto item = makeItem(8);
    const size_t before = device().draws.size();
    view->drawItem(item.get(), test::fullPlacement());
    EXPECT_EQ(device().draws.size(), before);
    EXPECT_EQ(view->halfPool->freeCount(), 2u);
}

TEST_F(SceneViewTest, WithoutAReadyContextTheItemIsNotDrawn) {
    const Ref<RenderContext> idle = RenderContext::create();
    const Ref<SceneView> other = SceneView::create(idle.get());
    const auto item = makeItem(0);
    EXPECT_FALSE(other->drawItemPlain(item.get()));
    EXPECT_EQ(item->draws, 0);
    // The after-frame call comes even when the frame could not be drawn, so an item can rely on it
    // after an outermost call.
    EXPECT_EQ(item->afterFrames, 1);
    // Nested calls answer false and call nothing.
    other->frameDepth = 1;
    EXPECT_FALSE(other->drawItemPlain(item.get()));
    EXPECT_EQ(item->afterFrames, 1);
    other->frameDepth = 0;
}

TEST_F(SceneViewTest, NestedPlainDrawsStayInOneFrame) {
    const auto inner = makeItem(0);
    const auto outer = makeItem(0, [&](SceneView* v) { EXPECT_TRUE(v->drawItemPlain(inner.get())); });
    EXPECT_TRUE(view->drawItemPlain(outer.get()));
    EXPECT_EQ(inner->draws, 1);
    // Only the outermost item hears about the end of the frame; the nested one is drawn within it.
    EXPECT_EQ(inner->afterFrames, 0);
    EXPECT_EQ(outer->afterFrames, 1);
}

TEST_F(SceneViewTest, TargetsFollowTheViewport) {
    ViewportSpec spec = test::fullPlacement(300, 200);
    // Fractional edges show the rounding to the nearest pixel: 0.4 gives 0, 10.6 gives 11, 299.5
    // gives 300 and 190.2 gives 190.
    spec.sceneRect = makeRectF(0.4f, 10.6f, 299.5f, 190.2f);
    context->setViewport(spec);
    view->updateTargets();
    EXPECT_EQ(view->clip.right, 300);
    EXPECT_EQ(view->clip.bottom, 200);
    // Each side grows to a power of two, 300 to 512 and 200 to 256, and the half pool takes half
    // of that.
    EXPECT_EQ(view->fullPool->size().width, 512);
    EXPECT_EQ(view->fullPool->size().height, 256);
    EXPECT_EQ(view->halfPool->size().width, 256);
    EXPECT_EQ(view->halfPool->size().height, 128);
    EXPECT_TRUE(view->widePool->wide());
    EXPECT_EQ(view->targetPair->rect().right, 300);
    const Rect clipRect = view->targetPair->clipRect();
    EXPECT_EQ(clipRect.left, 0);
    EXPECT_EQ(clipRect.top, 11);
    EXPECT_EQ(clipRect.right, 300);
    EXPECT_EQ(clipRect.bottom, 190);
    // The eye is centred across the width, 300 / 2.
    EXPECT_FLOAT_EQ(view->eye.x, 150);
    EXPECT_FLOAT_EQ(view->eye.z, -200);
}

TEST_F(SceneViewTest, GoingAwayDetachesTheSurfacesStillListed) {
    const Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), 64, 32, true);
    // Without this check the last expectation could pass on a surface that never had a plane.
    ASSERT_NE(surface->plane(PlaneKind::bgra32), nullptr);
    // The list takes a plain pointer while the test keeps its own reference, so the surface
    // outlives the view and can still be asked for its plane.
    view->surfaces.push_back(surface.get());
    view.reset();
    EXPECT_EQ(surface->plane(PlaneKind::bgra32), nullptr);
}

TEST(SceneGeometry, FitSizes) {
    struct Case {
        ImageSize a, b, within, to;
    };
    // The smaller of the two side ratios decides, and fractions are dropped: 400 by 300 into 200
    // by 100 scales by 1/3, giving 133 by 100. The first case separates the two functions, as
    // fitSizeWithin does not enlarge and fitSizeTo does.
    const Case cases[] = {
        {{400, 300}, {1000, 1000}, {400, 300}, {1000, 750}},
        {{400, 300}, {200, 100}, {133, 100}, {133, 100}},
        {{300, 400}, {100, 1000}, {100, 133}, {100, 133}},
        {{1000, 500}, {300, 300}, {300, 150}, {300, 150}},
    };
    for (const Case& c : cases) {
        const ImageSize within = fitSizeWithin(c.a, c.b);
        const ImageSize to = fitSizeTo(c.a, c.b);
        EXPECT_EQ(within.width, c.within.width) << c.a.width << "x" << c.a.height << " in " << c.b.width;
        EXPECT_EQ(within.height, c.within.height) << c.a.width << "x" << c.a.height << " in " << c.b.width;
        EXPECT_EQ(to.width, c.to.width) << c.a.width << "x" << c.a.height << " to " << c.b.width;
        EXPECT_EQ(to.height, c.to.height) << c.a.width << "x" << c.a.height << " to " << c.b.width;
    }
}

TEST(SceneGeometry, PlacementAtOriginAndCentredPlacement) {
    ViewportSpec spec;
    spec.viewport = {100, 50, 500, 350};
    spec.sceneRect = makeRectF(10, 20, 210, 170);
    spec.sceneSizeX = 400;
    spec.sceneSizeY = 300;
    spec.pixelOriginX = 120;
    spec.pixelOriginY = 60;
    const ViewportSpec atOrigin = placementAtOrigin(spec);
    EXPECT_EQ(atOrigin.viewport.left, 0);
    EXPECT_EQ(atOrigin.viewport.top, 0);
    EXPECT_EQ(atOrigin.viewport.right, 400);
    EXPECT_EQ(atOrigin.viewport.bottom, 300);
    // The origin moves with the viewport's corner: 120 - 100 = 20 and 60 - 50 = 10. The scene
    // rectangle and scene size stay as they were.
    EXPECT_FLOAT_EQ(atOrigin.pixelOriginX, 20);
    EXPECT_FLOAT_EQ(atOrigin.pixelOriginY, 10);
    EXPECT_TRUE(equalRectF(atOrigin.sceneRect, spec.sceneRect));
    EXPECT_FLOAT_EQ(atOrigin.sceneSizeX, 400);

    const ViewportSpec centred = centredPlacement(spec);
    // Here the pixel origin is replaced by the viewport's corner, so the 120 and 60 set above play
    // no part.
    EXPECT_FLOAT_EQ(centred.pixelOriginX, 100);
    EXPECT_FLOAT_EQ(centred.pixelOriginY, 50);
    // A 200 x 150 scene in a 400 x 300 viewport.
    EXPECT_TRUE(equalRectF(centred.sceneRect, makeRectF(100, 75, 300, 225)));
    EXPECT_FLOAT_EQ(centred.sceneSizeX, 200);
    EXPECT_FLOAT_EQ(centred.sceneSizeY, 150);
    EXPECT_EQ(centred.viewport.left, 100);
}

TEST(SceneGeometry, ScaleColorAlphaTruncatesBelowOpacityOne) {
    EXPECT_EQ(scaleColorAlpha(makeColor(10, 20, 30, 200), 0.5f), makeColor(10, 20, 30, 100));
    // 255 * 0.999 is 254.745, which is cut to 254 and not rounded back to opaque.
    EXPECT_EQ(scaleColorAlpha(makeColor(10, 20, 30, 255), 0.999f), makeColor(10, 20, 30, 254));
    // An opacity above one leaves the alpha alone, so it cannot overflow its byte.
    EXPECT_EQ(scaleColorAlpha(makeColor(10, 20, 30, 77), 1.5f), makeColor(10, 20, 30, 77));
    EXPECT_EQ(scaleColorAlpha(makeColor(10, 20, 30, 77), 0), makeColor(10, 20, 30, 0));
}

TEST_F(SceneViewTest, SetViewportAtMovesTheClipByTheRoundedOffset) {
    view->setViewportAt({10.4f, 20.6f});
    ViewportSpec spec;
    context->viewportSpec(spec);
    EXPECT_EQ(spec.viewport.left, 10);
    EXPECT_EQ(spec.viewport.top, 21);
    EXPECT_EQ(spec.viewport.right, 650);
    // Only the integer viewport is rounded; the pixel origin keeps the fraction, so content is
    // still placed at 10.4.
    EXPECT_FLOAT_EQ(spec.pixelOriginX, 10.4f);
    EXPECT_TRUE(equalRectF(spec.sceneRect, rectFFromSize(640, 480)));
    EXPECT_EQ(spec.viewShiftX, viewportExtraDefault);
    EXPECT_EQ(view->currentViewport.viewport.top, 21);
}

TEST_F(SceneViewTest, ReadBackCopiesOnlyInModeOne) {
    Ref<RowImage> picture = createRowImageOfSize({640, 480}, bgr24Format);
    // A marker byte: if it survives, read-back has left the picture untouched, although it answers
    // true in mode 0.
    picture->row(0)[0] = 0x5A;
    view->mode = 0;
    EXPECT_TRUE(view->readBack(picture.get()));
    EXPECT_EQ(picture->row(0)[0], 0x5A);
    // A snapshot in mode 0 is blank.
    const Ref<ImageHandle> blank = view->snapshot();
    ASSERT_NE(blank.get(), nullptr);
    EXPECT_EQ(blank->info().width, 640);

    view->mode = 1;
    context->clearTarget(makeColor(1, 2, 3, 255), false);
    EXPECT_TRUE(view->readBack(picture.get()));
    // The format stores blue first, so byte 0 holds the 3 and byte 2 the red value 1.
    EXPECT_EQ(picture->row(0)[0], 3);
    EXPECT_EQ(picture->row(0)[2], 1);
}

} // namespace
} // namespace zt
