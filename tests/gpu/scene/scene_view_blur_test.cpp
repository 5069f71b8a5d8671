// The blur's pass plan, as a table and as the passes recorded on the null device: steps from the
// pass's constant c1.x times the source texture's side, weights from c0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/gpu/scene/scene_fixture.h"

namespace zt {
namespace {

TEST(BlurPlan, RadiiChooseTheMixOrThePasses) {
    struct Case {
        double r;
        bool mix;
        double mixFactor;
        int32_t pairs;
        int32_t lastStep;
        double lastWeight;
    };
    const Case cases[] = {
        // Between the threshold and 1: the single mix, from the sharp picture up.
        {blurThreshold, true, 0, 0, 1, 0},
        {0.625, true, 0.5, 0, 1, 0},
        // Below the threshold: one identity pair on the half-size copy.
        {blurThreshold / 2, false, 0, 0, 1, 0},
        {1, false, 0, 0, 1, 0},
        // Between 1 and the pass radius: the last pair alone, at step 1.
        {1.5, false, 0, 0, 1, 0.5 / blurWeightScale},
        {blurPassRadius, false, 0, 0, 1, 1},
        // Four pass radii: pairs at steps 1 and 2, the last at 4 with weight 1.
        {4 * blurPassRadius, false, 0, 2, 4, 1},
        {3 * blurPassRadius, false, 0, 2, 4, std::log2(3.0) - 1},
        {1.5 * blurPassRadius, false, 0, 1, 2, std::log2(1.5)},
        // Steps stop doubling beyond any texture's side.
        {1e30, false, 0, blurMaxPassPairs, 1 << blurMaxPassPairs, 1},
        {INFINITY, false, 0, blurMaxPassPairs, 1 << blurMaxPassPairs, 1},
    };
    for (const Case& c : cases) {
        const BlurPlan plan = planBlur(c.r);
        EXPECT_EQ(plan.mix, c.mix) << c.r;
        if (c.mix) {
            EXPECT_NEAR(plan.mixFactor, c.mixFactor, 1e-12) << c.r;
            continue;
        }
        EXPECT_EQ(plan.passPairs, c.pairs) << c.r;
        EXPECT_EQ(plan.lastStep, c.lastStep) << c.r;
        EXPECT_NEAR(plan.lastWeight, c.lastWeight, 1e-12) << c.r;
    }
}

class BlurPasses : public test::Scene {
protected:
    struct Pass {
        bool vertical;
        int32_t step;
        double weight;
    };
    // The passes of a blurred item of the effect value, in order.
    std::vector<Pass> passesFor(float effect) {
        const auto item = test::makeItem(effect, [](SceneView* v) { fill(v, 100, 100, 60, 40, 0xFFFFFFFF); });
        const size_t before = device().draws.size();
        view->drawItem(item.get(), test::fullPlacement());
        std::vector<Pass> passes;
        // The half-size textures of a 640 x 480 view.
        const double width = 512, height = 256;
        for (size_t i = before; i < device().draws.size(); ++i) {
            const host::d3d9::DrawRecord& draw = device().draws[i];
            const int32_t program = programOf(draw);
            if (program != pixelProgram::blurHorizontal && program != pixelProgram::blurVertical) continue;
            const bool vertical = program == pixelProgram::blurVertical;
            const double side = vertical ? height : width;
            const double weight = constant(draw, 0, 0) / blurKernel[0];
            EXPECT_NEAR(constant(draw, 0, 3), 1 - weight + weight * blurKernel[3], 1e-6);
            passes.push_back({vertical, static_cast<int32_t>(std::lround(constant(draw, 1, 0) * side)), weight});
        }
        return passes;
    }
    void expectPasses(const std::vector<Pass>& got, const std::vector<Pass>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].vertical, want[i].vertical) << i;
            EXPECT_EQ(got[i].step, want[i].step) << i;
            EXPECT_NEAR(got[i].weight, want[i].weight, 1e-5) << i;
        }
    }
};

// An effect value v at viewport scale 1 blurs with a half-size radius of v.
TEST_F(BlurPasses, FourPassRadiiGiveTwoFullPairsAndALastPairAtStepFour) {
    expectPasses(passesFor(static_cast<float>(4 * blurPassRadius)),
                 {{false, 1, 1}, {true, 1, 1}, {false, 2, 1}, {true, 2, 1}, {false, 4, 1}, {true, 4, 1}});
}

TEST_F(BlurPasses, ThreePassRadiiWeighTheLastPairByTheFraction) {
    const double w = std::log2(3.0) - 1;
    expectPasses(passesFor(static_cast<float>(3 * blurPassRadius)),
                 {{false, 1, 1}, {true, 1, 1}, {false, 2, 1}, {true, 2, 1}, {false, 4, w}, {true, 4, w}});
}

TEST_F(BlurPasses, ARadiusBelowThePassRadiusRunsOnePairAtStepOne) {
    const double w = 0.5 / blurWeightScale;
    expectPasses(passesFor(1.5f), {{false, 1, w}, {true, 1, w}});
}

TEST_F(BlurPasses, TheLastPassDrawsBackAtFullSizeOverTheGrownRegion) {
    const auto item = test::makeItem(1.5f, [](SceneView* v) { fill(v, 100, 100, 60, 40, 0xFFFFFFFF); });
    view->drawItem(item.get(), test::fullPlacement());
    const host::d3d9::DrawRecord& last = device().draws.back();
    EXPECT_EQ(programOf(last), pixelProgram::blurVertical);
    EXPECT_EQ(last.target, backBuffer);
    const std::vector<Drawn> v = lastDraw(2);
    ASSERT_EQ(v.size(), 6u);
    // The half-size region (30 x 20) sits at ((512 - 30) / 2, (256 - 20) / 2) = (241, 118); grown
    // by 7 texels it is drawn doubled from the dirty corner (100, 100) less 14 pixels.
    float minX = 1e9f, maxX = -1e9f, minU = 1e9f;
    for (const Drawn& d : v) {
        minX = std::min(minX, d.p.x);
        maxX = std::max(maxX, d.p.x);
        minU = std::min(minU, d.uv.x);
    }
    EXPECT_FLOAT_EQ(minX, 86);
    EXPECT_FLOAT_EQ(maxX, 174);
    EXPECT_NEAR(minU, 234.0f / 512, 1e-6);
}

TEST_F(BlurPasses, TheMixBlendsTheSharpAndTheHalfSizeTexturesOverTheDirtyRectangle) {
    // Half-size radius 0.625: halfway from the threshold to 1.
    const auto item = test::makeItem(0.625f, [](SceneView* v) { fill(v, 100, 100, 60, 40, 0xFFFFFFFF); });
    view->drawItem(item.get(), test::fullPlacement());
    const host::d3d9::DrawRecord& mix = device().draws.back();
    ASSERT_EQ(programOf(mix), pixelProgram::blurMix);
    EXPECT_NEAR(constant(mix, 0, 0), 0.5f, 1e-6);
    EXPECT_NE(mix.textures[0], 0u);
    EXPECT_NE(mix.textures[1], 0u);
    EXPECT_NE(mix.textures[0], mix.textures[1]);
    const VertexLayout layout = vertexLayout(vertexComponentDiffuse, 2);
    float minX = 1e9f, maxY = -1e9f, minU0 = 1e9f, minU1 = 1e9f, maxV1 = -1e9f;
    for (size_t i = 0; i < mix.primitiveCount * 3; ++i) {
        const uint8_t* vertex = mix.vertices.data() + i * static_cast<size_t>(layout.stride);
        float position[3], uv[4];
        std::memcpy(position, vertex, sizeof position);
        std::memcpy(uv, vertex + layout.texCoordOffset, sizeof uv);
        minX = std::min(minX, position[0]);
        maxY = std::max(maxY, position[1]);
        minU0 = std::min(minU0, uv[0]);
        minU1 = std::min(minU1, uv[2]);
        maxV1 = std::max(maxV1, uv[3]);
    }
    EXPECT_FLOAT_EQ(minX, 100);
    EXPECT_FLOAT_EQ(maxY, 140);
    // The sharp texture over the dirty rectangle (1024 wide), the half-size one over its centred
    // copy at (241, 118), 30 x 20 in a 512 x 256 texture.
    EXPECT_NEAR(minU0, 100.0f / 1024, 1e-6);
    EXPECT_NEAR(minU1, 241.0f / 512, 1e-6);
    EXPECT_NEAR(maxV1, 138.0f / 256, 1e-6);
}

} // namespace
} // namespace zt
