// The layer's edge extension over the GL backend: the repeated column and row hold the pixels of
// the ones they repeat.
#include <gtest/gtest.h>

#include "drawing/color/color.h"
#include "gpu/context/render_context.h"
#include "gpu/layers/render_target_pair.h"
#include "gpu/layers/texture_pool.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "imaging/pictures/pixel_format.h"
#include "imaging/pictures/row_image.h"
#include "tests/gpu/context/gl_context_fixture.h"

namespace zt {
namespace {

using test::GlContext;

// Gives neighbouring pixels different colours, so that a copy from the wrong column or row shows.
// In the 40 by 20 area the channels reach at most 39 * 6 = 234 and 19 * 12 = 228, so neither
// overflows.
Color painted(int32_t x, int32_t y) {
    return makeColor(x * 6, y * 12, 200, 255);
}

TEST_F(GlContext, TheRepeatedColumnAndRowEqualTheirSources) {
    context->setWindow(window({0, 0, 64, 48}));
    context->beginFrame();
    ASSERT_TRUE(context->isReady());
    {
        const Ref<RenderTargetPair> pair = RenderTargetPair::create(context.get(), nullptr);
        pair->setRect({0, 0, 40, 20});
        pair->setClip({0, 0, 30, 15});
        pair->acquireTargets(false);
        PooledTexture* front = pair->target(0);
        ASSERT_NE(front->currentDeviceTexture(), nullptr);
        pair->drawLayer(
            [&](const Rect&) {
                // Paints past the 30 by 15 clip, so that column 30 and row 15 hold colours of
                // their own until the extension overwrites them.
                for (int32_t y = 0; y < 20; ++y)
                    for (int32_t x = 0; x < 40; ++x) context->clearRect(painted(x, y), {x, y, x + 1, y + 1});
            },
            true);
        DeviceSurface* surface = front->currentDeviceTexture()->surfaceLevel(0);
        ASSERT_NE(surface, nullptr);
        const ImageSize size = surface->size();
        const Ref<RowImage> picture = createRowImage(size.width, size.height, bgra32Format);
        ASSERT_TRUE(surface->copyToImage(picture.get()));
        const auto at = [&](int32_t x, int32_t y) { return colorWithoutAlpha(picture->row32(y)[x]); };
        EXPECT_EQ(at(5, 3), colorWithoutAlpha(painted(5, 3)));
        // Column 31 keeps its paint: the extension is a single pixel wide.
        EXPECT_EQ(at(31, 3), colorWithoutAlpha(painted(31, 3)));
        for (int32_t y = 0; y < 15; ++y) EXPECT_EQ(at(30, y), at(29, y)) << "row " << y;
        // Runs to 30 inclusive, one past the clip. The column is copied before the row, so the
        // corner (30, 15) repeats (30, 14), which itself repeats (29, 14).
        for (int32_t x = 0; x <= 30; ++x) EXPECT_EQ(at(x, 15), at(x, 14)) << "column " << x;
        EXPECT_EQ(at(31, 15), colorWithoutAlpha(painted(31, 15)));
        pair->releaseTargets();
    }
    context->endFrame(false);
}

} // namespace
} // namespace zt
