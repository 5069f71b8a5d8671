// A layer over the GL backend: content rendered into the current target and drawn back through
// the mesh's cell at full brightness looks as it was drawn.
#include <gtest/gtest.h>

#include <cstdlib>

#include "drawing/color/color.h"
#include "gpu/context/render_context.h"
#include "gpu/layers/layer_grid_mesh.h"
#include "gpu/layers/render_target_pair.h"
#include "gpu/resources/device_surface.h"
#include "gpu/target/window_swap_chain.h"
#include "imaging/pictures/pixel_format.h"
#include "imaging/pictures/row_image.h"
#include "tests/gpu/context/gl_context_fixture.h"

namespace zt {
namespace {

using test::GlContext;

// Side of a block in pixels. It divides 64 and 48 evenly, giving 8 columns and 6 rows with no
// partial block.
constexpr int32_t block = 8;

// Red rises by 25 a column, green by 35 a row and blue alternates as on a chessboard, so a shifted
// or mirrored picture does not match. The last block, column 7 and row 5, gets 215, 205 and 60,
// which is still inside a byte.
Color blockColour(int32_t x, int32_t y) {
    return makeColor(40 + (x / block) * 25, 30 + (y / block) * 35, ((x / block + y / block) & 1) ? 220 : 60, 255);
}

// Compares the three low bytes and allows each to be off by 2 for rounding in the GPU. Alpha, in
// the top byte, is not compared.
bool near(Color got, Color want) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

TEST_F(GlContext, ALayerDrawnThroughItsCellAtFullBrightnessReproducesIt) {
    context->setWindow(window({0, 0, 64, 48}));
    context->beginFrame();
    ASSERT_TRUE(context->isReady());
    {
        // The inner scope drops the pair before endFrame runs.
        const Ref<RenderTargetPair> pair = RenderTargetPair::create(context.get(), nullptr);
        pair->setRect({0, 0, 64, 48});
        pair->setClip({0, 0, 64, 48});
        pair->acquireTargets(false);
        pair->drawCurrent([&](const Rect&) {
            for (int32_t y = 0; y < 48; y += block)
                for (int32_t x = 0; x < 64; x += block)
                    context->clearRect(blockColour(x, y), {x, y, x + block, y + block});
        });
        // The window target is made black first, so matching colours can come only from the cell's
        // draw.
        context->clearTarget(makeColor(0, 0, 0, 255), true);
        GridCell* cell = pair->mesh()->cell(0, 0);
        ASSERT_NE(cell, nullptr);
        // The two triangles share the diagonal from (64, 0) to (0, 48) and together cover the
        // layer. Each is passed as both source points and positions, which maps the texture one to
        // one, and the third value 255 is full brightness.
        const TriangleVertices a{Vec3{0, 0, 255}, Vec3{64, 0, 255}, Vec3{0, 48, 255}};
        const TriangleVertices b{Vec3{64, 0, 255}, Vec3{64, 48, 255}, Vec3{0, 48, 255}};
        cell->begin(true, false);
        cell->drawShadedTriangle(a, a);
        cell->drawShadedTriangle(b, b);
        cell->end();
        DeviceSurface* surface = context->target()->currentRenderTarget();
        ASSERT_NE(surface, nullptr);
        const ImageSize size = surface->size();
        const Ref<RowImage> picture = createRowImage(size.width, size.height, bgra32Format);
        ASSERT_TRUE(surface->copyToImage(picture.get()));
        // The middle of every block, where filtering meets no neighbour.
        for (int32_t y = block / 2; y < 48; y += block)
            for (int32_t x = block / 2; x < 64; x += block)
                EXPECT_PRED2(near, picture->row32(y)[x], blockColour(x, y)) << x << ", " << y;
        pair->releaseTargets();
    }
    context->endFrame(false);
}

} // namespace
} // namespace zt
