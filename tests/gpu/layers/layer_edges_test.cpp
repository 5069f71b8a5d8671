/*
 * Checks how edge extension and copies within one texture are split into pieces and sent through a
 * scratch texture. The recording device lists each stretch in order, so the tests compare
 * rectangles and surfaces and not pixels. A batch gathers pieces, and a flush first copies them
 * all out to the scratch texture and then all back to their destinations. The edge tests go
 * through the public functions, while the later ones fill a batch by hand to reach its limits.
 */
#include "gpu/layers/layer_edges.h"

#include <gtest/gtest.h>

#include <vector>

#include "gpu/context/gpu_texture.h"
#include "gpu/resources/device_texture.h"
#include "tests/gpu/layers/layer_fixture.h"

namespace zt {
namespace {

using host::RECT;

struct Piece {
    Rect from;
    Rect to;
};

bool sameRect(const RECT& got, const Rect& want) {
    return got.left == want.left && got.top == want.top && got.right == want.right && got.bottom == want.bottom;
}

class Edges : public test::Layer {
protected:
    void SetUp() override {
        Layer::SetUp();
        // A 300 by 200 layer gets a 512 by 256 texture. The edge cases below rely on these sizes.
        pair->setRect({0, 0, 300, 200});
        pair->acquireTargets(false);
        front = pair->target(0);
        ASSERT_NE(front->currentDeviceTexture(), nullptr);
        ASSERT_EQ(front->textureWidth(), 512);
        ASSERT_EQ(front->textureHeight(), 256);
    }

    // Every piece goes to the scratch texture and back: the first half of the copies leave the
    // texture, the second half come back to it at the destinations.
    void expectPieces(const std::vector<Piece>& pieces) {
        const auto& copies = device().stretches;
        ASSERT_EQ(copies.size(), pieces.size() * 2);
        const size_t n = pieces.size();
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(sameRect(copies[i].sourceRect, pieces[i].from));
            EXPECT_TRUE(sameRect(copies[n + i].destRect, pieces[i].to));
            // The two halves use the same pair of surfaces with the roles swapped.
            EXPECT_EQ(copies[i].source, copies[n + i].dest);
            EXPECT_EQ(copies[i].dest, copies[n + i].source);
            EXPECT_NE(copies[i].source, copies[i].dest);
            // The scratch place is the same both ways.
            EXPECT_EQ(copies[i].destRect.left, copies[n + i].sourceRect.left);
            EXPECT_EQ(copies[i].destRect.top, copies[n + i].sourceRect.top);
        }
    }

    PooledTexture* front = nullptr;
};

TEST_F(Edges, TheLastColumnAndThenTheWiderLastRowAreRepeated) {
    // Right and bottom are exclusive, so the last column is 109 and its copy goes to 110. The row
    // then runs from 10 to 111 and takes the new column along, which fills the corner. In the
    // other order the corner would stay unset.
    extendTextureEdges(pair.get(), front, {10, 20, 110, 70});
    // Two runs: the column, then the row.
    const auto& copies = device().stretches;
    ASSERT_EQ(copies.size(), 4u);
    EXPECT_TRUE(sameRect(copies[0].sourceRect, {109, 20, 110, 70}));
    EXPECT_TRUE(sameRect(copies[1].destRect, {110, 20, 111, 70}));
    EXPECT_TRUE(sameRect(copies[2].sourceRect, {10, 69, 111, 70}));
    EXPECT_TRUE(sameRect(copies[3].destRect, {10, 70, 111, 71}));
}

TEST_F(Edges, ARectangleOnTheRightEdgeCopiesOnlyTheBottomRow) {
    extendTextureEdges(pair.get(), front, {0, 0, 512, 100});
    // The rectangle ends at the texture's width of 512, so there is no room for a column. The row
    // is cut at 256 into two pieces that share one run.
    expectPieces({{{0, 99, 256, 100}, {0, 100, 256, 101}}, {{256, 99, 512, 100}, {256, 100, 512, 101}}});
}

TEST_F(Edges, ARectangleFillingTheTextureOrEmptyCopiesNothing) {
    extendTextureEdges(pair.get(), front, {0, 0, 512, 256});
    extendTextureEdges(pair.get(), front, {0, 0, 0, 0});
    EXPECT_TRUE(device().stretches.empty());
}

TEST_F(Edges, ARegion300WideMakesTwoPieces) {
    // The cut at 256 leaves a second piece 44 wide. Its destination moves by the same amount: 5 +
    // 256 = 261, up to 305.
    copyWithinTexture(pair.get(), front, 0, 0, 300, 10, 5, 100);
    expectPieces({{{0, 0, 256, 10}, {5, 100, 261, 110}}, {{256, 0, 300, 10}, {261, 100, 305, 110}}});
    // The second piece lies below the first in the scratch texture.
    EXPECT_TRUE(sameRect(device().stretches[1].destRect, {0, 10, 44, 20}));
}

TEST_F(Edges, TwentyOnePiecesNeedTwoFlushes) {
    DeviceSurface* surface = front->currentDeviceTexture()->surfaceLevel(0);
    DeviceSurface* scratch = pair->scratch()->deviceTexture()->surfaceLevel(0);
    ScratchCopyBatch batch(context->target(), surface, scratch);
    // A run holds 20 pieces. Adding the last one flushes those before it, 20 copies out and 20
    // back, and leaves that one waiting.
    for (int32_t i = 0; i < 21; ++i) batch.add(i, 0, 1, 1, i, 1);
    EXPECT_EQ(batch.count(), 1);
    EXPECT_EQ(device().stretches.size(), 40u);
    batch.flush();
    EXPECT_EQ(batch.count(), 0);
    ASSERT_EQ(device().stretches.size(), 42u);
    EXPECT_TRUE(sameRect(device().stretches[40].sourceRect, {20, 0, 21, 1}));
    // A fresh run starts at the scratch texture's corner again.
    EXPECT_TRUE(sameRect(device().stretches[40].destRect, {0, 0, 1, 1}));
}

TEST_F(Edges, APieceThatDoesNotFitFlushesFirst) {
    DeviceSurface* surface = front->currentDeviceTexture()->surfaceLevel(0);
    DeviceSurface* scratch = pair->scratch()->deviceTexture()->surfaceLevel(0);
    ScratchCopyBatch batch(context->target(), surface, scratch);
    batch.add(0, 0, 256, 200, 0, 0);
    // The first piece takes the whole width of 256 and 200 rows. This one would have to go below
    // it and end at row 300, so the first is flushed to make room.
    batch.add(0, 0, 100, 100, 0, 0);
    EXPECT_EQ(device().stretches.size(), 2u);
    EXPECT_EQ(batch.count(), 1);
    // A tall piece takes a column: the next one goes beside it.
    batch.flush();
    batch.add(0, 0, 10, 50, 0, 0);
    batch.add(0, 0, 20, 30, 0, 0);
    batch.flush();
    // Two pieces have been flushed before, with four copies. The new run adds two copies out, at 4
    // and 5, and two back.
    ASSERT_EQ(device().stretches.size(), 8u);
    EXPECT_TRUE(sameRect(device().stretches[4].destRect, {0, 0, 10, 50}));
    EXPECT_TRUE(sameRect(device().stretches[5].destRect, {10, 0, 30, 30}));
}

TEST_F(Edges, AMissingSurfaceCopiesNothing) {
    // A texture that was given no size has no surface to copy from, and the copy must end quietly.
    const Ref<GpuTexture> empty = GpuTexture::create(context.get());
    copyWithinTexture(pair.get(), empty.get(), 0, 0, 10, 10, 20, 20);
    EXPECT_TRUE(device().stretches.empty());
}

} // namespace
} // namespace zt
