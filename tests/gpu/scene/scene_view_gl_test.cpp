// The scene view on the GL substitute (Mesa's software rasteriser): a blurred white square
// against the same blur worked out on the CPU (linear sampling with texel centres at half
// pixels, 8-bit intermediate textures), and a snapshot of what a frame drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gpu/resources/device_surface.h"
#include "gpu/scene/scene_view.h"
#include "gpu/target/window_swap_chain.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/gpu/context/gl_context_fixture.h"
#include "tests/gpu/scene/scene_fixture.h"

namespace zt {
namespace {

// One channel of a texture, values 0..1, sampled as the GPU does with clamped edges.
struct Plane {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<double> values;

    Plane(int32_t w, int32_t h)
        : width(w)
        , height(h)
        , values(static_cast<size_t>(w) * h) {}
    double& at(int32_t x, int32_t y) { return values[static_cast<size_t>(y) * width + x]; }
    double texel(int32_t x, int32_t y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return values[static_cast<size_t>(y) * width + x];
    }
    // (x, y) in texels, texel centres at half units.
    double sample(double x, double y) const {
        const double fx = x - 0.5, fy = y - 0.5;
        const auto x0 = static_cast<int32_t>(std::floor(fx)), y0 = static_cast<int32_t>(std::floor(fy));
        const double tx = fx - x0, ty = fy - y0;
        return (texel(x0, y0) * (1 - tx) + texel(x0 + 1, y0) * tx) * (1 - ty) +
               (texel(x0, y0 + 1) * (1 - tx) + texel(x0 + 1, y0 + 1) * tx) * ty;
    }
    // As an 8-bit render target keeps it.
    void quantize() {
        for (double& v : values) v = std::round(std::clamp(v, 0.0, 1.0) * 255) / 255;
    }
};

// The blur pass's sum at (x, y) with its weight and step, along one axis.
double blurPassAt(const Plane& source, double x, double y, double step, bool vertical, double w) {
    const double dx = vertical ? 0 : step, dy = vertical ? step : 0;
    double sum = (1 - w + w * blurKernel[3]) * source.sample(x, y);
    for (int pair = 0; pair < 3; ++pair) {
        const double o = blurTapOffsets[pair];
        sum += w * blurKernel[pair] * (source.sample(x + o * dx, y + o * dy) + source.sample(x - o * dx, y - o * dy));
    }
    return sum;
}

class SceneGl : public test::GlContext {
protected:
    void SetUp() override {
        GlContext::SetUp();
        context->setWindow(window({0, 0, side, side}));
        context->beginFrame();
        ASSERT_TRUE(context->isReady());
        view = SceneView::create(context.get());
        view->createShaderPrograms();
        context->setViewport(test::fullPlacement(side, side));
        context->clearTarget(makeColor(0, 0, 0, 255), true);
    }
    void TearDown() override {
        view.reset();
        if (context->frameDepth() > 0) context->endFrame(false);
        GlContext::TearDown();
    }
    Ref<RowImage> targetPixels() {
        DeviceSurface* surface = context->target()->currentRenderTarget();
        EXPECT_NE(surface, nullptr);
        Ref<RowImage> picture = createRowImage(side, side, bgra32Format);
        EXPECT_TRUE(surface && surface->copyToImage(picture.get()));
        return picture;
    }

    static constexpr int32_t side = 128;
    Ref<SceneView> view;
};

TEST_F(SceneGl, ABlurredWhiteSquareMatchesTheBlurWorkedOutOnTheCpu) {
    // A 32 x 32 square; effect value 1.5 blurs with one pass pair at step 1, weight 0.5.
    const int32_t left = 48, size = 32;
    const auto item = test::makeItem(1.5f, [&](SceneView* v) {
        FillStyle style = defaultFillStyle;
        style.color1 = makeColor(255, 255, 255, 255);
        style.width = style.height = static_cast<float>(size);
        v->fillRect({static_cast<float>(left), static_cast<float>(left), 0}, {}, {1, 0, 0}, {0, 1, 0}, style);
    });
    view->drawItem(item.get(), test::fullPlacement(side, side));
    const Ref<RowImage> got = targetPixels();

    const BlurPlan plan = planBlur(1.5);
    ASSERT_EQ(plan.passPairs, 0);
    // The half-size copy: 16 x 16 in the middle of a 64 x 64 texture.
    const int32_t halfSide = 64, p = (halfSide - size / 2) / 2, reach = 7;
    Plane half(halfSide, halfSide);
    for (int32_t y = p; y < p + size / 2; ++y)
        for (int32_t x = p; x < p + size / 2; ++x) half.at(x, y) = 1;
    // The horizontal pass over the region grown by the reach, copied in place.
    Plane across(halfSide, halfSide);
    for (int32_t y = p - reach; y < p + size / 2 + reach; ++y)
        for (int32_t x = p - reach; x < p + size / 2 + reach; ++x)
            across.at(x, y) = blurPassAt(half, x + 0.5, y + 0.5, 1, false, plan.lastWeight);
    across.quantize();
    // The vertical pass drawn back doubled from the square's corner.
    int32_t worst = 0;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const int32_t from = left - 2 * reach, to = left + size + 2 * reach;
            double want = 0;
            if (x >= from && x < to && y >= from && y < to)
                want = blurPassAt(across, p + (x + 0.5 - left) / 2, p + (y + 0.5 - left) / 2, 1, true, plan.lastWeight);
            const auto expected = static_cast<int32_t>(std::lround(std::clamp(want, 0.0, 1.0) * 255));
            const Color pixel = got->row32(y)[x];
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int32_t>((pixel >> shift) & 0xFF) - expected));
        }
    EXPECT_LE(worst, 2);
    // The edge is soft: the corner of the square is no longer white, its middle still is.
    EXPECT_LT(got->row32(left)[left] & 0xFF, 200u);
    EXPECT_EQ(got->row32(left + size / 2)[left + size / 2] & 0xFF, 255u);
}

TEST_F(SceneGl, ASnapshotInModeOneHoldsWhatTheFrameDrew) {
    view->mode = 1;
    const auto item = test::makeItem(0, [](SceneView* v) {
        FillStyle style = defaultFillStyle;
        style.color1 = makeColor(200, 100, 50, 255);
        style.width = 20;
        style.height = 10;
        v->fillRect({10, 10, 0}, {}, {1, 0, 0}, {0, 1, 0}, style);
    });
    view->drawItem(item.get(), test::fullPlacement(side, side));
    const Ref<ImageHandle> shot = view->snapshot();
    ASSERT_NE(shot.get(), nullptr);
    EXPECT_EQ(shot->info().width, side);
    EXPECT_EQ(shot->info().height, side);
    auto* picture = static_cast<RowImage*>(shot->bitmap());
    ASSERT_NE(picture, nullptr);
    const uint8_t* inside = picture->row(15) + 15 * 3;
    EXPECT_EQ(inside[0], 50);
    EXPECT_EQ(inside[1], 100);
    EXPECT_EQ(inside[2], 200);
    const uint8_t* outside = picture->row(40) + 40 * 3;
    EXPECT_EQ(outside[2], 0);
}

} // namespace
} // namespace zt
