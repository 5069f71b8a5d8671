// Tiled views over the GL backend, against pictures worked out on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "drawing/geometry/affine_basis.h"
#include "gpu/resources/device_surface.h"
#include "gpu/target/window_swap_chain.h"
#include "gpu/tiles/tiled_image_view.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/gpu/context/gl_context_fixture.h"
#include "tests/imaging/picture_fixtures.h"

namespace zt {
namespace {

// Takes one 8-bit channel out of a packed pixel: 0x80800040 gives 128 at shift 16 and 64 at shift
// 0.
int channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

class GlViews : public test::GlContext {
protected:
    // Each test opens its own window size, and the frame begun here stays open until TearDown. A
    // failed ASSERT leaves only this function, not the test that called it.
    void start(const Rect& windowRect) {
        context->setWindow(window(windowRect));
        context->beginFrame();
        ASSERT_TRUE(context->isReady());
        pool = TilePool::create(context.get());
    }
    void TearDown() override {
        pool.reset();
        // The frame is closed only if one is open, because a test can end before start has begun
        // one.
        if (context->frameDepth() > 0) context->endFrame(false);
        GlContext::TearDown();
    }
    // Copies the current render target into a new 32-bit picture. It has to run while the frame is
    // open and after the drawing it is meant to see.
    Ref<RowImage> readBack() {
        DeviceSurface* surface = context->target()->currentRenderTarget();
        EXPECT_NE(surface, nullptr);
        const ImageSize size = surface->size();
        Ref<RowImage> picture = createRowImage(size.width, size.height, bgra32Format);
        EXPECT_TRUE(surface->copyToImage(picture.get()));
        return picture;
    }

    Ref<TilePool> pool;
};

// Bilinear sampling of the picture at source point (u, v) in pixel units, edges clamped: what
// one texture of the whole picture would give.
double sampleBilinear(RowImage* picture, double u, double v, int shift) {
    // Pixel centres lie at half units, so u = 0.5 falls exactly on pixel 0, and u = 1.0 mixes
    // pixels 0 and 1 equally.
    const double x = u - 0.5, y = v - 0.5;
    // Rounding down matters left of the first centre: u = 0.25 gives x = -0.25, so x0 is -1 and fx
    // is 0.75, where a plain cast would give 0 and a negative weight.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int px, int py) {
        px = std::clamp(px, 0, picture->width() - 1);
        py = std::clamp(py, 0, picture->height() - 1);
        return static_cast<double>(channel(picture->row32(py)[px], shift));
    };
    const double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    const double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

TEST_F(GlViews, AScaledPictureThroughTilesShowsNoSeams) {
    start({0, 0, 900, 900});
    // Smooth ramps with some noise, so that a wrong border pixel at a seam stands out.
    Ref<WrappedImage> picture = createWrappedBitmap(600, 600, bgra32Format);
    const Bytes noise = test::noiseBytes(600 * 600, 11);
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 600; ++x) {
            // The shift limits the noise to 0 to 63. Added to a ramp value of 255 it can pass the
            // byte, and the mask then wraps it: 255 + 63 is stored as 62.
            const uint32_t n = noise[static_cast<size_t>(y * 600 + x)] >> 2;
            picture->row32(y)[x] = 0xFF000000u | static_cast<uint32_t>((x * 255 / 599 + n) & 0xFF) << 16 |
                                   static_cast<uint32_t>((y * 255 / 599 + n) & 0xFF) << 8 | n;
        }
    Ref<TiledImageView> view = TiledImageView::create(pool.get());
    view->setSource(picture.get(), false, {0, 0, 600, 600}, 1, 1, false, false);
    ASSERT_EQ(view->sourceRect().right, 600);
    context->clearTarget(0xFF000000, false);
    // The two axis vectors stretch each source pixel over 1.5 target pixels, so 600 pixels fill
    // the 900 of the window.
    view->drawAffine({0, 0}, {0, 0}, context->eye(), {1.5f, 0}, {0, 1.5f});
    // One side of 600 is longer than the 512 of the largest tile used, so two tiles are needed
    // each way and the seams fall inside the picture.
    ASSERT_EQ(view->tiles().size(), 4u);
    Ref<RowImage> drawn = readBack();
    int worst = 0, worstX = 0, worstY = 0;
    // The outermost two pixels are left out, so the comparison judges the interior with its seams,
    // not the picture's outer edge.
    for (int32_t y = 2; y < 898; ++y)
        for (int32_t x = 2; x < 898; ++x)
            for (const int shift : {0, 8, 16}) {
                // The centre of the target pixel is mapped back to the source: x = 2 gives 2.5 /
                // 1.5, about 1.67.
                const double want = sampleBilinear(picture.get(), (x + 0.5) / 1.5, (y + 0.5) / 1.5, shift);
                const int error = static_cast<int>(std::lround(std::abs(channel(drawn->row32(y)[x], shift) - want)));
                if (error > worst) {
                    worst = error;
                    worstX = x;
                    worstY = y;
                }
            }
    EXPECT_LE(worst, 2) << "at " << worstX << ", " << worstY;
}

// A faded premultiplied picture adds its colour scaled by the opacity: o c + (1 - a o) d.
TEST_F(GlViews, APremultipliedPictureFadesLikeOneTexture) {
    start({0, 0, 64, 48});
    const Color background = 0xFF20C810;
    const uint32_t texel = 0x80800040;
    Ref<WrappedImage> picture = createWrappedBitmap(40, 30, bgra32PremultipliedFormat);
    for (int32_t y = 0; y < 30; ++y) std::fill_n(picture->row32(y), 40, texel);
    // A tint of 255 in each channel must change nothing, so both passes share the same expected
    // colour.
    for (const bool tinted : {false, true}) {
        SCOPED_TRACE(tinted);
        Ref<TiledImageView> view = TiledImageView::create(pool.get());
        view->setSource(picture.get(), false, {0, 0, 40, 30}, 1, 1, true, false);
        view->opacity = 128;
        view->tinted = tinted;
        view->tintRed = view->tintGreen = view->tintBlue = 255;
        context->clearTarget(background, false);
        view->drawAffine({0, 0}, {0, 0}, context->eye(), {1, 0}, {0, 1});
        // Pixel (20, 15) is the middle of the 40 x 30 picture, away from its edges.
        const uint32_t got = readBack()->row32(15)[20];
        const double o = 128 / 255.0, a = channel(texel, 24) / 255.0;
        for (const int shift : {0, 8, 16}) {
            // At bit 16 this is 128 * 0.502 + (1 - 0.252) * 32, about 88. The texel's channel at
            // bit 8 is 0, so there only the weakened background remains, about 150.
            const double want = channel(texel, shift) * o + (1 - a * o) * channel(background, shift);
            EXPECT_NEAR(channel(got, shift), want, 2) << "channel at bit " << shift;
        }
    }
}

} // namespace
} // namespace zt
