// Cross-fades and video surfaces of the scene view over the GL backend (Mesa's software
// rasteriser), read back from the window target and compared with what they should show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "drawing/color/color.h"
#include "gpu/resources/device_surface.h"
#include "gpu/scene/scene_view.h"
#include "gpu/target/window_swap_chain.h"
#include "gpu/video/video_frame_surface.h"
#include "imaging/pictures/pixel_format.h"
#include "imaging/pictures/row_image.h"
#include "tests/gpu/context/gl_context_fixture.h"
#include "tests/gpu/scene/scene_fixture.h"

namespace zt {
namespace {

// An item that fills a rectangle from its origin with one flat colour, so the expected result of a
// fade can be worked out per channel.
class FillItem : public SceneItem {
public:
    FillItem(Color fill, float w, float h)
        : colour(fill)
        , width(w)
        , height(h) {}
    float effectValue() override { return 0; }
    bool afterFrame() override { return true; }
    void draw(SceneView* view) override {
        // The corners go top left, top right, bottom left, bottom right: row by row, not around
        // the outline.
        view->context->fillQuad({0, 0, 0}, {width, 0, 0}, {0, height, 0}, {width, height, 0}, colour, colour, colour,
                                colour);
    }
    Color colour;
    float width, height;
};

// Shift 16 gives red, 8 green and 0 blue.
int channel(Color c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// Compares red, green and blue separately and leaves alpha out; one channel beyond the tolerance
// is enough to fail.
bool near(Color got, Color want, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(channel(got, shift) - channel(want, shift)) > tolerance) return false;
    return true;
}

class GlPictures : public test::GlContext {
protected:
    // Called by the tests themselves, since they need different window sizes. The window comes
    // first, then the view and its programs, and the frame is opened last.
    void start(const Rect& rect) {
        context->setWindow(window(rect));
        view = SceneView::create(context.get());
        view->createShaderPrograms();
        view->beginFrame();
        ASSERT_TRUE(context->isReady());
    }
    void TearDown() override {
        // A test that stopped early may have no view or no open frame. The view is released before
        // the base class takes down the context it draws with.
        if (view && context->frameDepth() > 0) view->endFrame();
        view.reset();
        GlContext::TearDown();
    }
    // Copies the current render target into a picture of the target's own size. It returns an
    // empty reference when there is no target, which callers check before reading pixels.
    Ref<RowImage> readBack() {
        DeviceSurface* surface = context->target()->currentRenderTarget();
        EXPECT_NE(surface, nullptr);
        if (!surface) return {};
        const ImageSize size = surface->size();
        Ref<RowImage> picture = createRowImage(size.width, size.height, bgra32Format);
        EXPECT_TRUE(surface->copyToImage(picture.get()));
        return picture;
    }

    Ref<SceneView> view;
};

TEST_F(GlPictures, ACrossFadeOfTwoFlatItemsMixesThemByTheFactor) {
    start({0, 0, 64, 48});
    const Color firstColour = makeColor(200, 40, 40, 255);
    const Color secondColour = makeColor(40, 80, 240, 255);
    auto first = Ref<FillItem>::adopt(new FillItem(firstColour, 64, 48));
    auto second = Ref<FillItem>::adopt(new FillItem(secondColour, 64, 48));
    for (const double factor : {0.0, 0.25, 0.5, 1.0}) {
        SCOPED_TRACE(::testing::Message() << "factor " << factor);
        // From inside an item's draw, as the cross-fade element draws it; read back before the
        // view's frame ends.
        Ref<RowImage> picture;
        const Ref<test::TestItem> outer = test::makeItem(0, [&](SceneView* v) {
            v->drawCrossFade(first.get(), second.get(), nullptr, factor);
            picture = readBack();
        });
        view->drawItem(outer.get(), test::fullPlacement(64, 48));
        ASSERT_TRUE(picture);
        // The vertex alpha carries the factor rounded to a byte.
        const double t = std::nearbyint(factor * 255) / 255;
        const auto mix = [&](int shift) {
            return static_cast<int>(std::lround(channel(firstColour, shift) +
                                                (channel(secondColour, shift) - channel(firstColour, shift)) * t));
        };
        const Color want = makeColor(mix(16), mix(8), mix(0), 255);
        // Two points near opposite corners and one in the middle, so a quad that misses part of
        // the target is noticed as well as a wrong mix.
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{32, 24}, std::pair{61, 45}})
            EXPECT_PRED3(near, picture->row32(y)[x], want, 2)
                << std::hex << picture->row32(y)[x] << " at " << x << "," << y;
    }
}

// Limited-range BT.709 bytes of an RGB colour.
struct YuvBytes {
    uint8_t y, u, v;
};
// Luma spans 219 steps from 16, chroma 224 steps centred on 128. The divisors are 2 * (1 - 0.0722)
// and 2 * (1 - 0.2126), which bring the colour differences into -0.5 to 0.5. White gives 235, 128,
// 128.
YuvBytes yuvBytesOf(Color c) {
    const double r = channel(c, 16) / 255.0, g = channel(c, 8) / 255.0, b = channel(c, 0) / 255.0;
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {static_cast<uint8_t>(std::lround(16 + 219 * luma)),
            static_cast<uint8_t>(std::lround(128 + 224 * (b - luma) / 1.8556)),
            static_cast<uint8_t>(std::lround(128 + 224 * (r - luma) / 1.5748))};
}

TEST_F(GlPictures, AYuvSurfaceOfAKnownFrameShowsItsColours) {
    start({0, 0, 128, 96});
    // Four blocks of 20 x 12 pixels (10 x 6 in chroma); the planes' textures are larger than the
    // padded frame (64 x 32 for luma, 32 x 32 for chroma).
    const Color blocks[2][2] = {{makeColor(200, 60, 40, 255), makeColor(40, 180, 90, 255)},
                                {makeColor(50, 70, 210, 255), makeColor(230, 220, 200, 255)}};
    constexpr int32_t width = 40, height = 24;
    Ref<VideoFrameSurface> surface = view->createVideoFrameSurface(width, height, false);
    ASSERT_TRUE(surface->plane(PlaneKind::y));
    // Fills one plane with the byte the callback takes from each block's colour. The index y * 2 /
    // h halves the plane whatever its size: with h = 24 rows 0 to 11 use the upper blocks, and
    // with h = 12 rows 0 to 5 do.
    const auto write = [&](PlaneKind kind, int32_t w, int32_t h, const std::function<uint8_t(Color)>& byte) {
        Ref<RowImage> plane = surface->lockPlane(kind);
        ASSERT_TRUE(plane);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) plane->row(y)[x] = byte(blocks[y * 2 / h][x * 2 / w]);
        ASSERT_TRUE(surface->unlockPlane(kind, plane.get()));
    };
    write(PlaneKind::y, width, height, [](Color c) { return yuvBytesOf(c).y; });
    write(PlaneKind::u, width / 2, height / 2, [](Color c) { return yuvBytesOf(c).u; });
    write(PlaneKind::v, width / 2, height / 2, [](Color c) { return yuvBytesOf(c).v; });
    // Committed once, after the three planes are written and unlocked, so the draw sees one
    // complete frame.
    surface->commit();

    // Feathering changes the edges of the quad, so the block middles must show the same colours in
    // both turns.
    for (const bool feathered : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "feathered " << feathered);
        SurfaceDrawParams params;
        params.sourceRect = {0, 0, width, height};
        params.feathered = feathered;
        // Drawn twice the size at (8, 4).
        view->drawSurface(surface.get(), {8, 4, 0}, {0, 0}, {2, 0, 0}, {0, 2, 0}, params);
        const Ref<RowImage> picture = readBack();
        ASSERT_TRUE(picture);
        for (int32_t by = 0; by < 2; ++by)
            for (int32_t bx = 0; bx < 2; ++bx) {
                // The middle of each block, where the chroma's filtering meets no neighbour.
                const int32_t x = 8 + bx * width + width / 2, y = 4 + by * height + height / 2;
                // The bytes round the colour by about a unit, the programs by another.
                EXPECT_PRED3(near, picture->row32(y)[x], blocks[by][bx], 4)
                    << std::hex << picture->row32(y)[x] << " block " << bx << "," << by;
            }
    }
}

} // namespace
} // namespace zt
