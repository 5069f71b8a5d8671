/*
 * Checks the white bitmap texture in two steps: that creation fills and uploads it, and that a
 * soft quad drawn with it stretches the whole bitmap over the quad. The second test reads back the
 * vertices of the last draw and sorts them by alpha, opaque ones being the quad's corners and
 * fully transparent ones the outer rim.
 */
#include "gpu/layers/bitmap_texture.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "gpu/context/feathered_quad_layout.h"
#include "gpu/gpu_constants.h"
#include "tests/gpu/layers/layer_fixture.h"

namespace zt {
namespace {

class Bitmaps : public test::Layer {};

TEST_F(Bitmaps, TheBitmapIsOpaqueWhiteAndUploadedAtOnce) {
    const Ref<BitmapTexture> bitmap = BitmapTexture::create(context.get());
    EXPECT_EQ(bitmap->bitmap()->width(), bitmapTextureSide);
    EXPECT_EQ(bitmap->bitmap()->height(), bitmapTextureSide);
    EXPECT_EQ(bitmap->bitmap()->row32(0)[0], 0xFFFFFFFFu);
    // The first and the last pixel together show that the fill reaches both ends of the bitmap.
    EXPECT_EQ(bitmap->bitmap()->row32(bitmapTextureSide - 1)[bitmapTextureSide - 1], 0xFFFFFFFFu);
    EXPECT_NE(bitmap->texture()->currentDeviceTexture(), nullptr);
    EXPECT_TRUE(bitmap->texture()->uploaded());
}

TEST_F(Bitmaps, ASoftQuadTakesTheWholeBitmapWithAllOuterCornersSoft) {
    const Ref<BitmapTexture> bitmap = BitmapTexture::create(context.get());
    // Counted after creation, so that the vertices read below must come from the soft quad.
    const size_t before = device().draws.size();
    const Color colours[4] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    bitmap->drawSoft({100, 80, 0}, context->eye(), {128, 0, 0}, {0, 64, 0}, colours[0], colours[1], colours[2],
                     colours[3], featherAllEdges);
    ASSERT_GT(device().draws.size(), before);
    const auto drawn = lastDraw(2);
    ASSERT_FALSE(drawn.empty());
    std::set<std::pair<float, float>> coordinates;
    std::set<Color> opaque;
    int32_t soft = 0;
    for (const auto& v : drawn) {
        coordinates.insert({v.uv.x, v.uv.y});
        if (v.colour >> 24 == 0xFF)
            opaque.insert(v.colour);
        else if (v.colour >> 24 == 0)
            ++soft;
        // Opaque vertices are the quad's own corners.
        if (v.colour >> 24 == 0xFF) {
            // The quad starts at (100, 80) with sides of 128 and 64, so its corners lie at x 100
            // or 228 and y 80 or 144.
            EXPECT_TRUE(v.p.x == 100 || v.p.x == 228) << v.p.x;
            EXPECT_TRUE(v.p.y == 80 || v.p.y == 144) << v.p.y;
        }
    }
    // The bitmap's corners, nothing inside it.
    const std::set<std::pair<float, float>> corners{{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}};
    // The rim's vertices reuse the corner coordinates too.
    EXPECT_EQ(coordinates, corners);
    EXPECT_EQ(opaque, (std::set<Color>{colours[0], colours[1], colours[2], colours[3]}));
    EXPECT_GT(soft, 0);
}

} // namespace
} // namespace zt
