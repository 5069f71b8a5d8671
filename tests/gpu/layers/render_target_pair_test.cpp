/*
 * Checks how a pair obtains, swaps and returns its two textures, and what it clears and reports as
 * visible while content is drawn. The tests start from a rect and a clip, acquire one or two
 * targets, then draw through drawCurrent or drawLayer with a callback that receives the visible
 * area. Results are read from the free counts of the two pools, the pair's own and the shared one,
 * and from the clears and stretches in the device log.
 */
#include "gpu/layers/render_target_pair.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/assert.h"
#include "gpu/layers/layer_grid_mesh.h"
#include "tests/gpu/layers/layer_fixture.h"

namespace zt {
namespace {

class Pair : public test::Layer {
protected:
    void SetUp() override {
        Layer::SetUp();
        // The layer is 300 by 200 away from the window's corner; its textures round up to 512 by
        // 256.
        pair->setRect({40, 30, 340, 230});
        pair->setClip({0, 0, 640, 480});
    }
};

TEST_F(Pair, SingleBufferedAfterDoubleBufferedKeepsBothSharedTextures) {
    pair->acquireTargets(true);
    PooledTexture* front = pair->target(0);
    PooledTexture* back = pair->target(1);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    // Asking for one target while two are held must neither give back the second nor exchange the
    // first for one from the own pool.
    pair->acquireTargets(false);
    EXPECT_EQ(pair->target(0), front);
    EXPECT_EQ(pair->target(1), back);
    EXPECT_EQ(front->owner(), shared.get());
    EXPECT_EQ(back->owner(), shared.get());
    EXPECT_TRUE(front->premultiplied());
}

TEST_F(Pair, ReleasingReturnsEachTargetToItsOwnPool) {
    pair->acquireTargets(false);
    EXPECT_EQ(pair->target(0)->owner(), pair->ownPool());
    EXPECT_EQ(pair->target(1), nullptr);
    // Going from one target to two keeps the first, from the own pool, and fills the second place
    // from the shared pool. That is why the release leaves one free texture in each.
    pair->acquireTargets(true);
    EXPECT_EQ(pair->target(1)->owner(), shared.get());
    pair->releaseTargets();
    EXPECT_EQ(pair->target(0), nullptr);
    EXPECT_EQ(pair->target(1), nullptr);
    EXPECT_EQ(pair->ownPool()->freeCount(), 1u);
    EXPECT_EQ(shared->freeCount(), 1u);
}

TEST_F(Pair, TwoSwapsLeaveDrawCurrentOnFront) {
    pair->acquireTargets(true);
    const size_t before = device().clears.size();
    // With a swap after each draw, the three clears go to one texture, the other, and the first
    // again.
    for (int swaps = 0; swaps < 3; ++swaps) {
        pair->drawCurrent([](const Rect&) {});
        pair->swapTargets();
    }
    const auto& clears = device().clears;
    ASSERT_EQ(clears.size(), before + 3);
    EXPECT_EQ(clears[before].target, clears[before + 2].target);
    EXPECT_NE(clears[before].target, clears[before + 1].target);
    EXPECT_EQ(clears[before].color, 0x00000000u);
}

TEST_F(Pair, ANewRectResizesTheOwnPoolAndRebuildsTheCell) {
    pair->acquireTargets(false);
    GridCell* cell = pair->mesh()->cell(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->rect().left, 40);
    // The texture has to be back in the pool before the rect changes, since the free count is what
    // shows whether the pool kept or dropped it.
    pair->releaseTargets();
    ASSERT_EQ(pair->ownPool()->freeCount(), 1u);
    // The same rounded size keeps the free texture.
    pair->setRect({0, 0, 400, 250});
    EXPECT_EQ(pair->ownPool()->freeCount(), 1u);
    // A width of 590 rounds to 1024 instead of 512, so the free texture no longer fits and is
    // dropped.
    pair->setRect({10, 20, 600, 250});
    EXPECT_EQ(pair->ownPool()->size().width, 1024);
    EXPECT_EQ(pair->ownPool()->size().height, 256);
    EXPECT_EQ(pair->ownPool()->freeCount(), 0u);
    // The cell is requested again because the pointer taken before setRect belongs to the old
    // lines.
    GridCell* rebuilt = pair->mesh()->cell(0, 0);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->rect().left, 10);
    EXPECT_EQ(rebuilt->rect().top, 20);
    EXPECT_EQ(rebuilt->rect().right, 600);
    EXPECT_EQ(rebuilt->rect().bottom, 250);
    EXPECT_EQ(pair->mesh()->columnCount(), 1);
    EXPECT_EQ(pair->mesh()->rowCount(), 1);
}

TEST_F(Pair, TheOwnPoolStartsAtTheTargetsSize) {
    // The 640 wide window rounds up to 1024, before any setRect call.
    EXPECT_EQ(RenderTargetPair::create(context.get(), nullptr)->ownPool()->size().width, 1024);
    EXPECT_THROW(RenderTargetPair::create(nullptr, nullptr), AssertionFailure);
}

TEST_F(Pair, AnIndexOtherThanZeroOrOneAsserts) {
    EXPECT_THROW(pair->target(2), AssertionFailure);
    EXPECT_THROW(pair->target(-1), AssertionFailure);
}

TEST_F(Pair, TheVisiblePartIsTheTexturesAreaInsideTheClip) {
    pair->acquireTargets(false);
    // The left and bottom sides come from the clip (100 and 100), the top from the layer (30) and
    // the right from the texture (40 + 512 = 552). The texture reaches past the layer's own right
    // side at 340, and that part counts as visible too.
    pair->setClip({100, 0, 640, 100});
    std::vector<Rect> seen;
    pair->drawCurrent([&](const Rect& visible) { seen.push_back(visible); });
    ASSERT_EQ(seen.size(), 1u);
    // The texture is 512 x 256 from the layer's corner.
    EXPECT_EQ(seen[0].left, 100);
    EXPECT_EQ(seen[0].top, 30);
    EXPECT_EQ(seen[0].right, 552);
    EXPECT_EQ(seen[0].bottom, 100);
    // Pushed at the layer's corner, popped after.
    EXPECT_EQ(context->renderTargetOffsetX(), 0);
    EXPECT_EQ(context->renderTargetOffsetY(), 0);
}

TEST_F(Pair, AnEmptyVisibleAreaStillBindsAndClearsTheTarget) {
    pair->acquireTargets(false);
    // This clip misses the texture altogether. The callback still runs once, with an empty rect,
    // so a callback has to cope with that.
    pair->setClip({1000, 1000, 1100, 1100});
    const size_t before = device().clears.size();
    std::vector<Rect> seen;
    pair->drawCurrent([&](const Rect& visible) { seen.push_back(visible); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].isEmpty());
    EXPECT_EQ(device().clears.size(), before + 1);
}

TEST_F(Pair, TheLayerPassClearsToTransparentGreyAndExtendsEdges) {
    pair->acquireTargets(false);
    pair->setClip({0, 0, 140, 80});
    const size_t before = device().clears.size();
    LayerGridMesh* mesh = pair->drawLayer([](const Rect&) {}, true);
    EXPECT_EQ(mesh, pair->mesh());
    ASSERT_EQ(device().clears.size(), before + 1);
    EXPECT_EQ(device().clears.back().color, 0x00808080u);
    // Visible (40, 30)-(140, 80): in the texture (0, 0)-(100, 50); a column and a row copied.
    const auto& copies = device().stretches;
    ASSERT_EQ(copies.size(), 4u);
    // The last visible column is 99 and the last visible row is 49. The row's source runs to 101,
    // one past the visible width, so it takes in the column copied before it and fills the corner;
    // the column therefore has to be copied first.
    EXPECT_EQ(copies[0].sourceRect.left, 99);
    EXPECT_EQ(copies[2].sourceRect.top, 49);
    EXPECT_EQ(copies[2].sourceRect.right, 101);
    // The list is a reference into the device log, so a stretch made by this second call would
    // raise the count.
    pair->drawLayer([](const Rect&) {}, false);
    EXPECT_EQ(copies.size(), 4u);
}

TEST_F(Pair, TheMeshIsClippedAsThePair) {
    pair->setClip({1, 2, 3, 4});
    const Rect clip = pair->mesh()->clipRect();
    EXPECT_EQ(clip.left, 1);
    EXPECT_EQ(clip.bottom, 4);
}

} // namespace
} // namespace zt
