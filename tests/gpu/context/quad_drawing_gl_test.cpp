// The quad helpers over the GL backend, against what the blend and the ring should give.
#include <gtest/gtest.h>

#include <cmath>

#include "gpu/context/feathered_quad_layout.h"
#include "gpu/context/render_context.h"
#include "tests/gpu/context/filled_texture.h"
#include "tests/gpu/context/gl_context_fixture.h"

namespace zt {
namespace {

using namespace host;

class GlQuads : public test::GlFrame {};

int channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// A faded premultiplied picture adds its colour scaled by the opacity: o c + (1 - a o) d.
TEST_F(GlQuads, APremultipliedTextureAtHalfOpacityBlendsOverTheBackground) {
    const Color background = 0xFF20C810;
    // Alpha 128 with red 128, green 0 and blue 64, premultiplied.
    const Color texel = 0x80800040;
    Ref<test::FilledTexture> texture = test::FilledTexture::create(context.get(), {32, 32}, texel, true);
    texture->opacity = 128;
    context->clearTarget(background, false);
    context->drawOpacityQuad(texture.get(), flat, {}, {0, 0, 32, 32});
    Ref<RowImage> picture = readBack();
    const uint32_t got = picture->row32(16)[16];
    const double o = 128 / 255.0, a = channel(texel, 24) / 255.0;
    for (const int shift : {0, 8, 16}) {
        const double want = channel(texel, shift) * o + (1 - a * o) * channel(background, shift);
        EXPECT_NEAR(channel(got, shift), want, 2) << "channel at bit " << shift;
    }
    // Outside the quad the background stays.
    EXPECT_EQ(picture->row32(40)[50] & 0xFFFFFF, background & 0xFFFFFF);
}

// White on black: across a feathered edge the ring adds half a pixel of white (the mean of its
// fade from 1 to 0), wherever the pixel centres fall; beyond it the background stays.
TEST_F(GlQuads, AFeatheredQuadsRingFadesToTheBackground) {
    const RectF rect{10, 8, 50, 40};
    const auto draw = [&](uint8_t edges) {
        FeatheredQuadLayout layout;
        const uint8_t feathered = context->layoutFeatheredQuad(layout, flat, {}, context->eye(), rect, edges);
        context->clearTarget(0xFF000000, false);
        context->drawFeatheredQuad({}, 0, layout, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, feathered);
        return readBack();
    };
    // Red summed along row 24 up to the middle, and down column 30 to the middle.
    const auto sums = [](const Ref<RowImage>& picture) {
        int row = 0, column = 0;
        for (int x = 0; x < 30; ++x) row += channel(picture->row32(24)[x], 16);
        for (int y = 0; y < 24; ++y) column += channel(picture->row32(y)[30], 16);
        return std::pair{row, column};
    };
    const auto [plainRow, plainColumn] = sums(draw(0));
    const Ref<RowImage> soft = draw(featherAllEdges);
    const auto [softRow, softColumn] = sums(soft);
    EXPECT_NEAR(softRow - plainRow, 127.5, 2);
    EXPECT_NEAR(softColumn - plainColumn, 127.5, 2);
    EXPECT_EQ(channel(soft->row32(24)[7], 16), 0);
    EXPECT_EQ(channel(soft->row32(5)[30], 16), 0);
    EXPECT_EQ(channel(soft->row32(24)[12], 16), 255);
}

} // namespace
} // namespace zt
