// Accumulation and offscreen layers on the recording null device: which textures are drawn,
// and that every pooled texture goes back to its pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "foundation/core/ref.h"
#include "gpu/resources/device_texture.h"
#include "gpu/scene/scene_view.h"
#include "host/d3d9/d3d9.h"
#include "host/d3d9/null/records.h"
#include "tests/gpu/scene/scene_fixture.h"

namespace zt {
namespace {

// Gives the number the null device assigned to the device texture now behind the wrapper. Draw
// records keep the same number per stage, so a texture can still be recognised after the view has
// dropped its reference to it.
uint64_t serialOf(GpuTexture* texture) {
    return host::d3d9Serial(texture->currentDeviceTexture()->texture);
}

class Layers : public test::Scene {
protected:
    // Runs the body from inside the root item's draw, where the view is in the middle of drawing
    // an item, as accumulation and layer calls expect.
    void frame(const std::function<void(SceneView*)>& body) {
        const Ref<test::TestItem> root = test::makeItem(0, body);
        view->drawItem(root.get(), test::fullPlacement());
    }
};

TEST_F(Layers, EndingAnAccumulationWithoutBlendsShowsTheCurrentFrame) {
    uint64_t current = 0;
    size_t drawsBefore = 0;
    frame([&](SceneView* v) {
        v->beginAccumulation();
        current = serialOf(v->accumulationCurrent.get());
        // Counted right before the end call, so the one extra draw can come from nothing else.
        drawsBefore = device().draws.size();
        v->endAccumulation();
    });
    ASSERT_EQ(device().draws.size(), drawsBefore + 1);
    EXPECT_EQ(device().draws.back().textures[0], current);
    EXPECT_FALSE(view->accumulationCurrent);
    EXPECT_FALSE(view->accumulationHistory);
    // Without a blend no history texture was taken, so the current frame's is the single one to
    // return.
    EXPECT_EQ(view->widePool->freeCount(), 1u);
}

TEST_F(Layers, AccumulatingTwiceKeepsOneHistoryAndReturnsTheRest) {
    uint64_t current = 0;
    uint64_t firstHistory = 0;
    uint64_t secondHistory = 0;
    std::vector<host::d3d9::DrawRecord> blends;
    frame([&](SceneView* v) {
        v->beginAccumulation();
        current = serialOf(v->accumulationCurrent.get());
        v->accumulate(0.5, 0.25);
        // Copied out of the log, since later draws make another record the last one.
        blends.push_back(device().draws.back());
        firstHistory = serialOf(v->accumulationHistory.get());
        // The texture the first blend started from is free again.
        EXPECT_EQ(v->widePool->freeCount(), 1u);
        v->accumulate(0.75, 0.5);
        blends.push_back(device().draws.back());
        secondHistory = serialOf(v->accumulationHistory.get());
        // Still one free: the second blend wrote into the spare texture and released the first
        // history in its place. Three textures therefore serve two blends, which is the count
        // expected once the accumulation ends.
        EXPECT_EQ(v->widePool->freeCount(), 1u);
        v->endAccumulation();
    });
    ASSERT_EQ(blends.size(), 2u);
    // History first, then the current frame; the weights in c0.
    EXPECT_EQ(blends[1].textures[0], firstHistory);
    EXPECT_EQ(blends[1].textures[1], current);
    EXPECT_EQ(blends[0].textures[1], current);
    ASSERT_GE(blends[1].pixelConstants.size(), 2u);
    EXPECT_EQ(blends[0].pixelConstants[0], 0.5f);
    EXPECT_EQ(blends[0].pixelConstants[1], 0.25f);
    EXPECT_EQ(blends[1].pixelConstants[0], 0.75f);
    EXPECT_EQ(blends[1].pixelConstants[1], 0.5f);
    EXPECT_FALSE(blends[1].pixelShader.empty());
    // A blend reads the old history while it writes the new one, so the two must be different
    // textures.
    EXPECT_NE(secondHistory, firstHistory);
    EXPECT_NE(secondHistory, current);
    // The history is shown; the current frame, the history and the texture between went back.
    EXPECT_EQ(device().draws.back().textures[0], secondHistory);
    EXPECT_FALSE(view->accumulationCurrent);
    EXPECT_FALSE(view->accumulationHistory);
    EXPECT_EQ(view->widePool->freeCount(), 3u);
}

TEST_F(Layers, ALayerTextureIsDrawnAtItsOpacityAndGoesBackToThePool) {
    // The free count is 1 after both turns, because the second turn takes back the texture that
    // the first one returned.
    for (const uint8_t opacity : {uint8_t{0}, uint8_t{128}}) {
        size_t drawsBefore = 0;
        PooledTexture* drawn = nullptr;
        uint64_t serial = 0;
        frame([&](SceneView* v) {
            Ref<PooledTexture> layer = v->beginOffscreenLayer();
            drawn = layer.get();
            serial = serialOf(drawn);
            // Differs from both drawing opacities, so a value left behind by the draw would show
            // in the last check.
            layer->opacity = 200;
            v->endOffscreenLayer();
            drawsBefore = device().draws.size();
            v->drawLayerTexture(std::move(layer), opacity, {10, 20});
        });
        if (opacity == 0) {
            // Nothing is visible at opacity 0, so the draw is skipped, but the texture must still
            // be returned.
            EXPECT_EQ(device().draws.size(), drawsBefore);
        } else {
            ASSERT_EQ(device().draws.size(), drawsBefore + 1);
            EXPECT_EQ(device().draws.back().textures[0], serial);
            // Its top-left corner at the point, its premultiplied colour scaled too.
            float left = 1e9f, top = 1e9f;
            for (const Drawn& vertex : lastDraw(2)) {
                left = std::min(left, vertex.p.x);
                top = std::min(top, vertex.p.y);
                EXPECT_EQ(vertex.colour, makeColor(128, 128, 128, 128));
            }
            EXPECT_EQ(left, 10);
            EXPECT_EQ(top, 20);
        }
        // The pool holds it, its own opacity back.
        EXPECT_EQ(view->fullPool->freeCount(), 1u) << int{opacity};
        EXPECT_EQ(drawn->opacity, 200) << int{opacity};
    }
}

} // namespace
} // namespace zt
