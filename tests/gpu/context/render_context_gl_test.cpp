// The render context's matrices over the GL backend: a quad drawn through them covers the pixels
// the CPU projection predicts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gpu/context/camera.h"
#include "gpu/context/render_context.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "gpu/resources/device_vertex_buffer.h"
#include "gpu/target/window_swap_chain.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/gpu/context/gl_context_fixture.h"

namespace zt {
namespace {

using namespace host;

using test::GlContext;

constexpr uint32_t red = 0xFFFF0000u;
constexpr uint32_t black = 0xFF000000u;

// Compares the four bytes one by one, alpha included, and lets each differ by up to 8, so slight
// rounding in the draw or the read-back passes: 0xFFF80000 counts as red (0xFF - 0xF8 = 7),
// 0xFFF00000 does not (15).
bool isColour(uint32_t got, uint32_t want) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 8)
            return false;
    return true;
}

TEST_F(GlContext, AQuadLandsWhereTheCpuProjectionPutsIt) {
    context->setWindow(window({0, 0, 64, 48}));
    context->beginFrame();
    ASSERT_TRUE(context->isReady());
    WindowSwapChain* target = context->target();
    DeviceVertexBuffer* buffer = target->createVertexBuffer(6, vertexComponentDiffuse, 0);
    ASSERT_NE(buffer, nullptr);
    // Depth 20 puts the quad behind the plane z = 0, so its edges draw in towards the eye. With
    // the eye at (32, 24, -48) the factor is 48 / 68, and the edges land near x 16.5 and 44.7, y
    // 12.7 and 35.3. Matrices that ignored depth would leave them at 10, 50, 8 and 40 and fail the
    // probes.
    const float left = 10, top = 8, right = 50, bottom = 40, depth = 20;
    const Vec3 corners[] = {{left, top, depth},  {right, top, depth},    {left, bottom, depth},
                            {right, top, depth}, {right, bottom, depth}, {left, bottom, depth}};
    std::vector<BatchVertex> vertices(6);
    for (size_t i = 0; i < 6; ++i) {
        vertices[i].x = corners[i].x;
        vertices[i].y = corners[i].y;
        vertices[i].z = corners[i].z;
        vertices[i].diffuse = red;
    }
    ASSERT_TRUE(buffer->upload(0, vertices.data(), 0, 6));
    buffer->setDrawRange(0, 2, primitiveTriangleList);
    // The prediction is made once, before the push. Corners 0 and 4 are opposite corners of the
    // quad, and the pushed pass reuses both results less the offset.
    const Vec3 eye = context->eye();
    const Vec2 topLeft = projectPoint(corners[0], eye, cameraTangent);
    const Vec2 bottomRight = projectPoint(corners[4], eye, cameraTangent);
    DeviceTexture* texture = target->createTexture(textureKindTarget, 32, 16, false);
    ASSERT_NE(texture, nullptr);

    // Plainly, then into a render target pushed at (5, 7).
    for (const bool pushed : {false, true}) {
        SCOPED_TRACE(pushed);
        const float dx = pushed ? 5.0f : 0.0f;
        const float dy = pushed ? 7.0f : 0.0f;
        if (pushed) context->pushRenderTarget(texture, 5, 7);
        context->clearTarget(black, false);
        ASSERT_TRUE(target->drawPrimitives({}, 0, buffer, drawColoured));
        DeviceSurface* surface = target->currentRenderTarget();
        ASSERT_NE(surface, nullptr);
        const ImageSize size = surface->size();
        Ref<RowImage> picture = createRowImage(size.width, size.height, bgra32Format);
        ASSERT_TRUE(surface->copyToImage(picture.get()));
        const auto at = [&](float x, float y) {
            const int px = static_cast<int>(std::floor(x));
            const int py = static_cast<int>(std::floor(y));
            // A probe outside the picture counts as black, which keeps the row and column reads in
            // range.
            if (px < 0 || py < 0 || px >= size.width || py >= size.height) return black;
            return picture->row32(py)[px];
        };
        const float l = topLeft.x - dx, t = topLeft.y - dy;
        const float r = bottomRight.x - dx, b = bottomRight.y - dy;
        // Probes run through the middle of the visible part. In the pushed pass the bottom edge is
        // near 28.3 but the texture is 16 high, so midY is (5.7 + 16) / 2, about 10.9.
        const float midY = (t + std::min(b, static_cast<float>(size.height))) / 2;
        const float midX = (l + std::min(r, static_cast<float>(size.width))) / 2;
        // One pixel either side of each predicted edge.
        EXPECT_PRED2(isColour, at(l + 1.5f, midY), red);
        EXPECT_PRED2(isColour, at(l - 1.5f, midY), black);
        EXPECT_PRED2(isColour, at(midX, t + 1.5f), red);
        EXPECT_PRED2(isColour, at(midX, t - 1.5f), black);
        // When pushed, the right and bottom edges fall near 39.7 and 28.3, beyond the 32 x 16
        // texture, so no pixel there could show them.
        if (!pushed) {
            EXPECT_PRED2(isColour, at(r - 1.5f, midY), red);
            EXPECT_PRED2(isColour, at(r + 1.5f, midY), black);
            EXPECT_PRED2(isColour, at(midX, b - 1.5f), red);
            EXPECT_PRED2(isColour, at(midX, b + 1.5f), black);
        }
    }
    // A null texture pops the pushed one, so the stack has let go of it before it is freed below.
    context->pushRenderTarget(nullptr, 0, 0);
    context->endFrame(false);
    buffer->free();
    texture->free();
}

} // namespace
} // namespace zt
