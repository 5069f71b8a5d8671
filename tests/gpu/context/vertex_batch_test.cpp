/*
 * Checks the vertex batch, which gathers triangles under a set of textures and draws them in one
 * call. A test calls begin with the textures, adds triangles and flushes, then reads the recorded
 * draw for its vertices, bound textures and states. The fixture keeps a frame open throughout,
 * since the context reserves its own batch's buffer at frame start. Capacity, limit and device
 * loss decide whether an added triangle is stored, sets off a draw, is dropped or is an assertion.
 */
#include "gpu/context/vertex_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/core/assert.h"
#include "gpu/context/gpu_texture.h"
#include "gpu/gpu_constants.h"
#include "gpu/resources/device_texture.h"
#include "gpu/resources/device_vertex_buffer.h"
#include "gpu/target/window_swap_chain.h"
#include "host/d3d9/d3d9.h"
#include "host/d3d9/null/records.h"
#include "tests/gpu/context/context_fixture.h"

namespace zt {
namespace {

using namespace host;

class Batches : public test::Context {
protected:
    void SetUp() override {
        Context::SetUp();
        context->setWindow(window({0, 0, 64, 48}));
        ASSERT_TRUE(context->isReady());
        // Opened only once the context is ready, so each test starts inside a frame with the
        // batch's buffer reserved.
        context->beginFrame();
    }
    // A test may close and reopen frames, so whatever depth is left is unwound before the base
    // class tears the context down.
    void TearDown() override {
        while (context->frameDepth() > 0) context->endFrame(false);
        Context::TearDown();
    }
    Ref<GpuTexture> texture(int32_t side, bool premultiplied = false) {
        auto made = GpuTexture::create(context.get());
        made->setSize({side, side});
        made->setPremultipliedAlpha(premultiplied);
        return made;
    }
    // A triangle with the same texture-pixel coordinates for every texture.
    static void add(VertexBatch* batch, int32_t count, float at = 0) {
        // The coordinates are in texture pixels, one pair per texture. On a texture of side 64,
        // (16, 32) becomes (0.25, 0.5).
        const std::vector<Vec2> uv(static_cast<std::size_t>(count), Vec2{16, 32});
        batch->addTriangle({at, 0, 0}, {at + 1, 0, 0}, {at, 1, 0}, uv, uv, uv, 0xFF102030u, 0xFF405060u, 0x80708090u,
                           count);
    }
    size_t drawCount() { return backend->lastDevice()->draws.size(); }
    const d3d9::DrawRecord& lastDraw() { return backend->lastDevice()->draws.back(); }
};

TEST_F(Batches, TheContextsBatchIsReservedAtEveryFrameStartAndKeepsALargerBuffer) {
    VertexBatch* batch = context->batch();
    ASSERT_NE(batch->vertexBuffer(), nullptr);
    EXPECT_EQ(batch->vertexBuffer()->layout.fvf, 0x242u);
    EXPECT_EQ(batch->capacity(), 32);
    EXPECT_EQ(batch->limit(), 32);
    DeviceVertexBuffer* buffer = batch->vertexBuffer();
    // Asking for less than the buffer holds lowers the limit to 8 but keeps the 32-triangle
    // buffer. The next frame start puts the limit back to 32, still without a new buffer.
    batch->reserve(8, 2);
    EXPECT_EQ(batch->vertexBuffer(), buffer);
    EXPECT_EQ(batch->limit(), 8);
    EXPECT_EQ(batch->capacity(), 32);
    context->endFrame(false);
    context->beginFrame();
    EXPECT_EQ(batch->vertexBuffer(), buffer);
    EXPECT_EQ(batch->limit(), 32);
    batch->reserve(64, 1);
    ASSERT_NE(batch->vertexBuffer(), nullptr);
    EXPECT_EQ(batch->capacity(), 64);
    // The vertex format counts its coordinate sets from bit 8 up: 0x242 has two, and 0x142 has the
    // single one that reserve(64, 1) asks for.
    EXPECT_EQ(batch->vertexBuffer()->layout.fvf, 0x142u);
    // A batch of its own begun without a buffer gets room for the larger count.
    auto other = VertexBatch::create(context.get());
    other->begin({}, 0);
    EXPECT_EQ(other->capacity(), defaultBatchTriangles);
    EXPECT_NE(other->vertexBuffer(), nullptr);
    EXPECT_THROW(VertexBatch::create(nullptr), AssertionFailure);
}

TEST_F(Batches, The33rdTriangleOfAOneTextureBatchDrawsThe32First) {
    Ref<GpuTexture> picture = texture(64);
    GpuTexture* textures[] = {picture.get()};
    VertexBatch* batch = context->batch();
    batch->begin(textures, 1);
    const size_t before = drawCount();
    // The first 32 triangles fill the batch. Adding the 33rd draws them, then stores the new one
    // under the same texture, so the batch goes on with a count of 1.
    for (int i = 0; i < 33; ++i) add(batch, 1, static_cast<float>(i));
    ASSERT_EQ(drawCount(), before + 1);
    EXPECT_EQ(lastDraw().primitiveCount, 32u);
    EXPECT_EQ(batch->triangleCount(), 1);
    EXPECT_EQ(batch->textureCount(), 1);
    batch->flush();
    ASSERT_EQ(drawCount(), before + 2);
    EXPECT_EQ(lastDraw().primitiveCount, 1u);
    EXPECT_EQ(lastDraw().textures[0], d3d9Serial(picture->currentDeviceTexture()->texture));
    // The vertex of the 33rd triangle: position, diffuse colour, pixels scaled to coordinates.
    const uint8_t* v = lastDraw().vertices.data();
    float position[3];
    uint32_t diffuse = 0;
    float uv[2];
    // With one coordinate pair a vertex is 24 bytes: position at 0, colour at 12, coordinates at
    // 16. The loop's last i is 32, hence the x position.
    std::memcpy(position, v, 12);
    std::memcpy(&diffuse, v + 12, 4);
    std::memcpy(uv, v + 16, 8);
    EXPECT_EQ(position[0], 32);
    EXPECT_EQ(diffuse, 0xFF102030u);
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
    // Unlike the draw set off by a full batch, an explicit flush also forgets the textures, so
    // begin is needed before the next use.
    EXPECT_EQ(batch->triangleCount(), 0);
    EXPECT_EQ(batch->textureCount(), 0);
    // Flushing an empty batch draws nothing.
    batch->flush();
    EXPECT_EQ(drawCount(), before + 2);
}

TEST_F(Batches, AFullBatchOfThreeTexturesIsAnAssertion) {
    Ref<GpuTexture> a = texture(32), b = texture(32), c = texture(32);
    GpuTexture* textures[] = {a.get(), b.get(), c.get()};
    VertexBatch* batch = context->batch();
    batch->begin(textures, 3);
    // The 32 triangles fit exactly. With three textures the next one does not set off a draw as it
    // does with one texture; it throws.
    for (int i = 0; i < 32; ++i) add(batch, 3);
    EXPECT_THROW(add(batch, 3), AssertionFailure);
    // More coordinates than the batch has textures, or fewer than the count says.
    EXPECT_THROW(add(batch, 4), AssertionFailure);
    const std::vector<Vec2> two(2);
    EXPECT_THROW(batch->addTriangle({}, {}, {}, two, two, two, 0, 0, 0, 3), AssertionFailure);
    // The count given is larger than the array's three entries.
    EXPECT_THROW(batch->begin(textures, 4), AssertionFailure);
}

TEST_F(Batches, TrianglesAddedWhileNotReadyAreDropped) {
    VertexBatch* batch = context->batch();
    batch->begin({}, 0);
    // The batch has begun and has a buffer, so readiness is checked as each triangle is added. A
    // triangle added now is lost, not stored for later.
    context->target()->state = targetSetUpPending;
    add(batch, 0);
    EXPECT_EQ(batch->triangleCount(), 0);
    context->target()->state = targetReady;
    add(batch, 0);
    EXPECT_EQ(batch->triangleCount(), 1);
    // Without textures, each vertex's first coordinate pair is its position.
    EXPECT_EQ(batch->vertices()[1].uv[0][0], 1);
    // A batch that lost its buffer drops what comes.
    batch->releaseDevice();
    EXPECT_EQ(batch->limit(), 0);
    add(batch, 0);
    EXPECT_EQ(batch->triangleCount(), 0);
}

TEST_F(Batches, TheDrawFlagsFollowTheTexturesAndVertexAlpha) {
    Ref<GpuTexture> plain = texture(32), second = texture(32), premultiplied = texture(32, true);
    struct Case {
        const char* name;
        std::vector<GpuTexture*> textures;
        bool vertexAlpha;
        uint32_t flags;
        // Stage 0's colour and alpha ops for the textured cases.
        DWORD colorOp, alphaOp;
    };
    // A single plain texture gives the colour alone, while alpha is multiplied by the vertex's.
    // Premultiplied colour has to be scaled along with alpha, so drawColoured is added and both
    // ops modulate; vertexAlpha asks for the same on a plain texture. With several textures stage
    // 0 passes its texture through unchanged.
    const Case cases[] = {
        {"no texture", {}, false, drawColoured | drawAlpha, 0, 0},
        {"one texture", {plain.get()}, false, drawTextured | drawAlpha, D3DTOP_SELECTARG1, D3DTOP_MODULATE},
        {"premultiplied",
         {premultiplied.get()},
         false,
         drawTextured | drawColoured | drawAlpha,
         D3DTOP_MODULATE,
         D3DTOP_MODULATE},
        {"vertex alpha",
         {plain.get()},
         true,
         drawTextured | drawColoured | drawAlpha,
         D3DTOP_MODULATE,
         D3DTOP_MODULATE},
        {"several", {plain.get(), second.get()}, false, drawTextured, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1},
    };
    VertexBatch* batch = context->batch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto count = static_cast<int32_t>(c.textures.size());
        batch->begin(c.textures, count);
        // Set after begin and before the flush, as the flags are worked out from it and from
        // whether a texture is premultiplied.
        batch->vertexAlpha = c.vertexAlpha;
        const bool anyPremultiplied =
            std::any_of(c.textures.begin(), c.textures.end(), [](GpuTexture* t) { return t->premultiplied(); });
        EXPECT_EQ(batch->drawFlags(anyPremultiplied), c.flags);
        add(batch, count);
        const size_t before = drawCount();
        batch->flush();
        ASSERT_EQ(drawCount(), before + 1);
        const auto& draw = lastDraw();
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(draw.textures[static_cast<std::size_t>(i)],
                      d3d9Serial(c.textures[static_cast<std::size_t>(i)]->currentDeviceTexture()->texture));
        if (count > 0) {
            EXPECT_EQ(draw.state.stageStates[0][D3DTSS_COLOROP], c.colorOp);
            EXPECT_EQ(draw.state.stageStates[0][D3DTSS_ALPHAOP], c.alphaOp);
            // Batches clamp and filter linearly.
            EXPECT_EQ(draw.state.samplerStates[0][D3DSAMP_ADDRESSU], D3DTADDRESS_CLAMP);
            EXPECT_EQ(draw.state.samplerStates[0][D3DSAMP_MAGFILTER], D3DTEXF_LINEAR);
        }
        // The context's batch is shared by the cases and by the draw after the loop, so the
        // setting is put back.
        batch->vertexAlpha = false;
    }
    // Nearest sampling asks for point filtering.
    plain->nearestSampling = true;
    GpuTexture* one[] = {plain.get()};
    batch->begin(one, 1);
    add(batch, 1);
    batch->flush();
    EXPECT_EQ(lastDraw().state.samplerStates[0][D3DSAMP_MAGFILTER], D3DTEXF_POINT);
}

TEST_F(Batches, ALostDeviceTakesTheBufferAndTheNextFrameMakesOne) {
    VertexBatch* batch = context->batch();
    batch->begin({}, 0);
    add(batch, 0);
    // The flush meets the lost device. Target and buffer are gone when it returns, and the undrawn
    // triangle is discarded, not kept for the next buffer.
    failNextD3D9Call("DrawPrimitive", D3DERR_DEVICELOST);
    batch->flush();
    EXPECT_EQ(context->target(), nullptr);
    EXPECT_EQ(batch->vertexBuffer(), nullptr);
    EXPECT_EQ(batch->triangleCount(), 0);
    // The broken frame must still be ended; the outermost beginFrame that follows makes the new
    // target and reserves the batch's 32 triangles again.
    context->endFrame(false);
    context->beginFrame();
    ASSERT_TRUE(context->isReady());
    EXPECT_NE(batch->vertexBuffer(), nullptr);
    EXPECT_EQ(batch->limit(), 32);
}

} // namespace
} // namespace zt
