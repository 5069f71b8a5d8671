/*
 * Exercises drawing through a window's swap chain against a Direct3D 9 backend that records each
 * draw with its vertex bytes, bindings and device state. The fixture opens a scene and fills one
 * small vertex buffer; a test then sets targets, textures, shaders or blend modes, calls
 * drawPrimitives, and reads the newest record to see what reached the device. State set on the
 * swap chain lasts between draws, so the order of calls within a test matters. Failures are
 * injected by naming the next Direct3D call that should fail, which shows where an operation stops
 * and what gets released.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "foundation/core/assert.h"
#include "gpu/resources/device_shader.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "gpu/resources/device_vertex_buffer.h"
#include "gpu/resources/device_volume_texture.h"
#include "gpu/target/window_swap_chain.h"
#include "host/d3d9/d3d9.h"
#include "tests/gpu/target/target_fixture.h"

namespace zt {
namespace {

using namespace host;

// The layout packs position, normal, diffuse, specular and then texture coordinates without gaps,
// so each offset is the sum of the sizes of the parts before it. A part that is absent reports
// offset 0, which is also where the position starts, so an offset alone does not tell whether the
// part exists.
TEST(VertexLayout, FormatStrideAndOffsetsFollowTheComponentsAndSets) {
    struct Case {
        uint32_t components;
        int32_t sets;
        DWORD fvf;
        int32_t stride;
        int32_t normal, diffuse, specular, texCoords;
    };
    // Position and normal take 12 bytes each, a colour 4 and a coordinate set 8. Diffuse with two
    // sets gives 12 + 4 + 2 * 8 = 32, with the sets starting at 16, and a format of 0x002 | 0x040
    // | 0x200 = 0x242. Eight sets is the largest count that counts here: 9 and -1 both give the
    // layout without any sets, stride 16.
    const Case cases[] = {
        {0, 0, 0x002, 12, 0, 0, 0, 0},
        {vertexComponentDiffuse, 2, 0x242, 32, 0, 12, 0, 16},
        {vertexComponentDiffuse | vertexComponentNormal | vertexComponentSpecular, 1, 0x1D2, 40, 12, 24, 28, 32},
        {vertexComponentSpecular, 8, 0x882, 80, 0, 0, 12, 16},
        {vertexComponentDiffuse, 9, 0x042, 16, 0, 12, 0, 0},
        {vertexComponentDiffuse, -1, 0x042, 16, 0, 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.components << " " << c.sets);
        const VertexLayout layout = vertexLayout(c.components, c.sets);
        EXPECT_EQ(layout.fvf, c.fvf);
        EXPECT_EQ(layout.stride, c.stride);
        EXPECT_EQ(layout.normalOffset, c.normal);
        EXPECT_EQ(layout.diffuseOffset, c.diffuse);
        EXPECT_EQ(layout.specularOffset, c.specular);
        EXPECT_EQ(layout.texCoordOffset, c.texCoords);
    }
}

// Holds a ready target with an open scene and an uploaded buffer of four vertices. A test that
// loses or frees one of these itself must set the member to null, because TearDown frees whatever
// is still there.
class TargetDrawing : public test::TargetTest {
protected:
    // Each step needs the one before it: the buffer is created through the target, and the upload
    // needs the buffer. Diffuse plus two coordinate sets makes the 32-byte vertex that the tests
    // below count with.
    void SetUp() override {
        TargetTest::SetUp();
        subject = window({0, 0, 64, 48});
        made = target(subject);
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(made->beginScene());
        buffer = made->createVertexBuffer(4, vertexComponentDiffuse, 2);
        ASSERT_NE(buffer, nullptr);
        buffer->setDrawRange(0, 2, primitiveTriangleStrip);
        ASSERT_TRUE(buffer->upload(0, quad().data(), 0, 4));
    }
    void TearDown() override {
        RefCountedObject::free(buffer);
        // Null when set-up stopped early, or when a lost device has already released the target
        // through its handler.
        if (made) made->free();
        TargetTest::TearDown();
    }
    // Gives every vertex its own x, y and diffuse value, so that a swapped or shifted vertex shows
    // up in the recorded bytes. Vertex 2, for example, has x 2, y 12, u 0.5 and diffuse
    // 0x80FF0002.
    static std::vector<BatchVertex> quad() {
        std::vector<BatchVertex> vertices(4);
        for (int i = 0; i < 4; ++i) {
            vertices[i].x = static_cast<float>(i);
            vertices[i].y = 10.0f + static_cast<float>(i);
            vertices[i].z = 0.5f;
            vertices[i].uv[0][0] = 0.25f * static_cast<float>(i);
            vertices[i].uv[1][1] = 1.0f;
            vertices[i].diffuse = 0x80FF0000u + static_cast<uint32_t>(i);
            // The buffer's format has neither specular nor normal. If an upload wrote these values
            // anyway, the parts behind them would move and the offset checks would fail.
            vertices[i].specular = 0xDEADBEEF;
            vertices[i].normal[0] = 9;
        }
        return vertices;
    }
    // Refers into the device's list of draws. A further draw appends to that list, so copy
    // anything that must outlive the next draw.
    const d3d9::DrawRecord& lastDraw() { return backend->lastDevice()->draws.back(); }
    // Set-up has already recorded the quad drawn by beginScene, so tests compare with an earlier
    // count and not with zero.
    size_t drawCount() { return backend->lastDevice()->draws.size(); }

    ViewportSubject* subject = nullptr;
    WindowSwapChain* made = nullptr;
    DeviceVertexBuffer* buffer = nullptr;
};

// The source vertices carry every component, while the buffer stores only position, diffuse and
// two coordinate sets. The recorded bytes are therefore decoded by hand at offsets 0, 12 and 16 of
// each 32-byte vertex.
TEST_F(TargetDrawing, UploadWritesOnlyThePartsTheFormatHas) {
    std::vector<BatchVertex> vertices = quad();
    ASSERT_TRUE(made->drawPrimitives({}, 0, buffer, 0));
    const auto& bytes = lastDraw().vertices;
    ASSERT_EQ(bytes.size(), 4u * 32u);
    for (size_t i = 0; i < 4; ++i) {
        const uint8_t* v = bytes.data() + i * 32;
        float position[3];
        uint32_t diffuse;
        float uv[4];
        std::memcpy(position, v, 12);
        std::memcpy(&diffuse, v + 12, 4);
        std::memcpy(uv, v + 16, 16);
        EXPECT_EQ(position[0], vertices[i].x);
        EXPECT_EQ(position[1], vertices[i].y);
        EXPECT_EQ(diffuse, vertices[i].diffuse);
        EXPECT_EQ(uv[0], vertices[i].uv[0][0]);
        // Index 3 is the second coordinate of the second set, which quad() fills with 1.
        EXPECT_EQ(uv[3], 1.0f);
    }
    // From a later source index into a later vertex; the rest stays.
    vertices[3].x = 77;
    // The arguments are the first vertex to write, the source array, the first source index and
    // the count. Source vertex 3 lands in buffer vertex 1, at byte 32, while vertex 2 at byte 64
    // keeps its old x of 2.
    ASSERT_TRUE(buffer->upload(1, vertices.data(), 3, 1));
    ASSERT_TRUE(made->drawPrimitives({}, 0, buffer, 0));
    float x1, x2;
    std::memcpy(&x1, lastDraw().vertices.data() + 32, 4);
    std::memcpy(&x2, lastDraw().vertices.data() + 64, 4);
    EXPECT_EQ(x1, 77);
    EXPECT_EQ(x2, 2);
    // Past the buffer's end the lock fails and the contents stay.
    EXPECT_FALSE(buffer->upload(3, vertices.data(), 0, 2));
    // The range would cover vertices 3 and 4 of a buffer whose last vertex is 3. The buffer keeps
    // the class of the failed result itself, apart from the one on the swap chain.
    EXPECT_NE(buffer->lastResultClass, DeviceResultClass::ok);
}

// The render device lists its live vertex buffers. A buffer whose creation fails must not stay in
// that list, and freeing one must take it out again.
TEST_F(TargetDrawing, TheBufferJoinsAndLeavesItsRenderDevice) {
    RenderDevice* renderDevice = RenderDevice::of(subject);
    EXPECT_EQ(renderDevice->vertexBuffers.size(), 1u);
    failNextD3D9Call("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(made->createVertexBuffer(4, 0, 1), nullptr);
    EXPECT_EQ(renderDevice->vertexBuffers.size(), 1u);
    // The exchange clears the member before the free, so TearDown does not release the same buffer
    // twice.
    RefCountedObject::free(std::exchange(buffer, nullptr));
    EXPECT_TRUE(renderDevice->vertexBuffers.empty());
}

TEST_F(TargetDrawing, TheDrawRangeAndPrimitiveTypeReachTheDevice) {
    const struct {
        uint8_t type;
        D3DPRIMITIVETYPE d3d;
    } types[] = {{primitivePointList, D3DPT_POINTLIST},         {primitiveLineList, D3DPT_LINELIST},
                 {primitiveLineStrip, D3DPT_LINESTRIP},         {primitiveTriangleList, D3DPT_TRIANGLELIST},
                 {primitiveTriangleStrip, D3DPT_TRIANGLESTRIP}, {primitiveTriangleFan, D3DPT_TRIANGLEFAN}};
    // Starting at vertex 1 with one primitive differs from the range made in SetUp, so a range
    // left over from there would be noticed. Format and stride come from the buffer and stay the
    // same for each type.
    for (const auto& t : types) {
        buffer->setDrawRange(1, 1, t.type);
        ASSERT_TRUE(made->drawPrimitives({}, 0, buffer, 0));
        EXPECT_EQ(lastDraw().type, t.d3d);
        EXPECT_EQ(lastDraw().startVertex, 1u);
        EXPECT_EQ(lastDraw().primitiveCount, 1u);
        EXPECT_EQ(lastDraw().state.fvf, 0x242u);
        EXPECT_EQ(lastDraw().state.streamStride, 32u);
    }
    // Type 6 matches none of the six types above. It counts as a programming fault, so the call
    // throws before a draw is recorded instead of returning false.
    buffer->setDrawRange(0, 1, 6);
    const size_t before = drawCount();
    EXPECT_THROW(made->drawPrimitives({}, 0, buffer, 0), AssertionFailure);
    EXPECT_EQ(drawCount(), before);
    // A valid range is put back first, so that the next throw can only come from the textures: a
    // textured draw whose one entry is null is a fault.
    buffer->setDrawRange(0, 2, primitiveTriangleStrip);
    DeviceTexture* none[2] = {};
    EXPECT_THROW(made->drawPrimitives(none, 1, buffer, drawTextured), AssertionFailure);
}

// One row of the table below: the inputs are the draw flags, the texture's kind and alpha form,
// the blend mode and the target's alpha form; the last line holds the device states expected from
// them.
struct DrawStateCase {
    const char* name;
    uint32_t flags;
    uint8_t kind;
    bool premultiplied;
    uint8_t blendMode;
    bool premultipliedTarget;
    DWORD colorOp, alphaOp, srcBlend, destBlend, separateAlpha, blendOp;
};

// The colour operation depends on the flags alone. The alpha operation also looks at the texture's
// kind and premultiplied flag, while the blend factors depend on the blend mode and on whether
// source and target are premultiplied.
TEST_F(TargetDrawing, StageAndBlendStatesFollowTheFlagsTextureAndTarget) {
    const DWORD sel1 = D3DTOP_SELECTARG1, sel2 = D3DTOP_SELECTARG2, mod = D3DTOP_MODULATE;
    const DWORD one = D3DBLEND_ONE, srcA = D3DBLEND_SRCALPHA, inv = D3DBLEND_INVSRCALPHA;
    // With drawAlpha a plain texture modulates its alpha, but a target-kind texture that is not
    // premultiplied takes the second argument alone. In normal mode a premultiplied source blends
    // with ONE, a straight one with SRCALPHA. A straight source into a premultiplied target also
    // turns separate alpha on. The separate-alpha mode and the unknown mode 7 use SRCALPHA even
    // for a premultiplied source.
    const DrawStateCase cases[] = {
        {"plain", drawTextured, textureKindPlain, false, blendNormal, false, sel1, sel1, srcA, inv, 0, D3DBLENDOP_ADD},
        {"coloured", drawTextured | drawColoured, textureKindPlain, false, blendNormal, false, mod, sel1, srcA, inv, 0,
         D3DBLENDOP_ADD},
        {"alpha plain", drawTextured | drawAlpha, textureKindPlain, false, blendNormal, false, sel1, mod, srcA, inv, 0,
         D3DBLENDOP_ADD},
        {"alpha target", drawTextured | drawAlpha, textureKindTarget, false, blendNormal, false, sel1, sel2, srcA, inv,
         0, D3DBLENDOP_ADD},
        {"alpha premultiplied-kind, straight", drawTextured | drawAlpha, textureKindPremultipliedTarget, false,
         blendNormal, false, sel1, sel2, srcA, inv, 0, D3DBLENDOP_ADD},
        {"alpha premultiplied-kind, premultiplied", drawTextured | drawAlpha, textureKindPremultipliedTarget, true,
         blendNormal, false, sel1, mod, one, inv, 0, D3DBLENDOP_ADD},
        {"premultiplied source into premultiplied target", drawTextured, textureKindPlain, true, blendNormal, true,
         sel1, sel1, one, inv, 0, D3DBLENDOP_ADD},
        {"straight source into premultiplied target", drawTextured | drawAlpha, textureKindPlain, false, blendNormal,
         true, sel1, mod, srcA, inv, 1, D3DBLENDOP_ADD},
        {"maximum", drawTextured, textureKindPlain, false, blendMaximum, false, sel1, sel1, srcA, inv, 0,
         D3DBLENDOP_MAX},
        {"separate alpha", drawTextured, textureKindPlain, true, blendSeparateAlpha, false, sel1, sel1, srcA, inv, 1,
         D3DBLENDOP_ADD},
        {"unknown mode", drawTextured, textureKindPlain, true, 7, false, sel1, sel1, srcA, inv, 0, D3DBLENDOP_ADD},
    };
    DeviceTexture* targetTexture = made->createTexture(textureKindPremultipliedTarget, 64, 48, false);
    ASSERT_NE(targetTexture, nullptr);
    targetTexture->premultiplied = true;
    // Kept so that rows with an ordinary target, and the draw after the loop, can return to the
    // back buffer.
    DeviceSurface* screen = made->currentRenderTarget();
    for (const DrawStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceTexture* texture = made->createTexture(c.kind, 16, 16, false);
        ASSERT_NE(texture, nullptr);
        texture->premultiplied = c.premultiplied;
        // The target has to be chosen before the draw, since its premultiplied flag takes part in
        // choosing the blend states.
        ASSERT_TRUE(made->setRenderTarget(c.premultipliedTarget ? targetTexture->surfaceLevel(0) : screen));
        made->setBlendMode(c.blendMode);
        // The texture sits on stage 1 behind an empty stage 0, which shows that a null entry is
        // allowed as long as another one holds a texture.
        DeviceTexture* textures[] = {nullptr, texture};
        ASSERT_TRUE(made->drawPrimitives(textures, 2, buffer, c.flags));
        const auto& draw = lastDraw();
        EXPECT_EQ(draw.textures[1], d3d9Serial(texture->texture));
        EXPECT_EQ(draw.state.stageStates[1][D3DTSS_COLOROP], c.colorOp);
        EXPECT_EQ(draw.state.stageStates[1][D3DTSS_COLORARG1], D3DTA_TEXTURE);
        EXPECT_EQ(draw.state.stageStates[1][D3DTSS_ALPHAOP], c.alphaOp);
        EXPECT_EQ(draw.state.renderStates[D3DRS_SRCBLEND], c.srcBlend);
        EXPECT_EQ(draw.state.renderStates[D3DRS_DESTBLEND], c.destBlend);
        EXPECT_EQ(draw.state.renderStates[D3DRS_SEPARATEALPHABLENDENABLE], c.separateAlpha);
        // The separate alpha factors are looked at only where they are enabled, as the device
        // ignores them otherwise.
        if (c.separateAlpha) {
            EXPECT_EQ(draw.state.renderStates[D3DRS_SRCBLENDALPHA], one);
            EXPECT_EQ(draw.state.renderStates[D3DRS_DESTBLENDALPHA], inv);
            EXPECT_EQ(draw.state.renderStates[D3DRS_BLENDOPALPHA], D3DBLENDOP_ADD);
        }
        EXPECT_EQ(draw.state.renderStates[D3DRS_BLENDOP], c.blendOp);
        EXPECT_EQ(draw.state.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
        EXPECT_EQ(draw.state.renderStates[D3DRS_ZENABLE], 0u);
        EXPECT_EQ(draw.state.renderStates[D3DRS_LIGHTING], 0u);
        // Every stage is unbound after the draw.
        ASSERT_TRUE(made->drawPrimitives({}, 0, buffer, 0));
        // The draw just made has no textures and leaves the bindings alone, so the zero was left
        // by the textured draw before it.
        EXPECT_EQ(lastDraw().textures[1], 0u);
        texture->free();
    }
    made->setBlendMode(blendNormal);
    // The screen must be the render target again before targetTexture is freed below.
    ASSERT_TRUE(made->setRenderTarget(screen));
    ASSERT_TRUE(made->drawPrimitives({}, 0, buffer, drawLighting));
    EXPECT_EQ(lastDraw().state.renderStates[D3DRS_LIGHTING], 1u);
    targetTexture->free();
}

// A texture carries its own address modes, filter, anisotropy wish and bias. What reaches the
// sampler also depends on the render device's anisotropy switch and on whether the target supports
// a bias.
TEST_F(TargetDrawing, SamplerStatesFollowTheTextureAndTheDevice) {
    struct Case {
        const char* name;
        bool deviceAnisotropy, lodBias;
        uint8_t filter;
        bool wantsAnisotropy;
        DWORD minFilter, magFilter, mipFilter, maxAnisotropy, bias;
    };
    // Direct3D 9 takes the bias as a DWORD holding the bits of the float, so the expected value is
    // a bit copy and not a numeric conversion.
    const DWORD biasBits = std::bit_cast<DWORD>(-0.5f);
    // Anisotropy needs filter 1, the texture's wish and the device's switch together; missing one
    // gives plain point or linear filtering with no mip filter. The bias goes along with
    // anisotropy only: the linear row supports it and still expects 0. A maximum of 0 in a row
    // means it is not checked.
    const Case cases[] = {
        {"point", true, true, 0, true, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, 0, 0},
        {"linear", true, true, 1, false, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE, 0, 0},
        {"anisotropic", true, true, 1, true, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, D3DTEXF_LINEAR, 4, biasBits},
        {"anisotropic without bias", true, false, 1, true, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, D3DTEXF_LINEAR, 4, 0},
        {"device without anisotropy", false, true, 1, true, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE, 0, 0},
    };
    made->maxAnisotropy = 4;
    // Each case on its own stage, so that no state of an earlier case shows.
    DWORD stage = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        made->lodBiasSupported = c.lodBias;
        made->renderDevice()->anisotropicFiltering = c.deviceAnisotropy;
        DeviceTexture* texture = made->createTexture(textureKindPlain, 16, 16, false);
        texture->setAddressMode(1, 2);
        texture->setFilter(c.filter);
        texture->setMipmapFiltering(c.wantsAnisotropy);
        texture->setLodBias(-0.5f);
        // Fills the stages below with null. The third case runs on stage 2 and so passes three
        // entries, with the texture last.
        std::vector<DeviceTexture*> textures(stage + 1, nullptr);
        textures[stage] = texture;
        ASSERT_TRUE(made->drawPrimitives(textures, static_cast<int32_t>(textures.size()), buffer, drawTextured));
        const auto& sampler = lastDraw().state.samplerStates[stage];
        EXPECT_EQ(sampler[D3DSAMP_ADDRESSU], D3DTADDRESS_CLAMP);
        EXPECT_EQ(sampler[D3DSAMP_ADDRESSV], D3DTADDRESS_MIRROR);
        EXPECT_EQ(sampler[D3DSAMP_MINFILTER], c.minFilter);
        EXPECT_EQ(sampler[D3DSAMP_MAGFILTER], c.magFilter);
        EXPECT_EQ(sampler[D3DSAMP_MIPFILTER], c.mipFilter);
        if (c.maxAnisotropy) {
            EXPECT_EQ(sampler[D3DSAMP_MAXANISOTROPY], c.maxAnisotropy);
        }
        EXPECT_EQ(sampler[D3DSAMP_MIPMAPLODBIAS], c.bias);
        texture->free();
        ++stage;
    }
}

// With no flags set, the texture list passed to drawPrimitives is ignored. Stage states stay as
// the earlier textured draw left them, and a texture bound through setTexture survives the draw.
TEST_F(TargetDrawing, ADrawWithoutTexturesTouchesNoStageAndUnbindsNothing) {
    DeviceTexture* texture = made->createTexture(textureKindPlain, 16, 16, false);
    texture->setFilter(1);
    DeviceTexture* textures[] = {texture};
    ASSERT_TRUE(made->drawPrimitives(textures, 1, buffer, drawTextured | drawColoured | drawAlpha));
    // Copies, not references: the draws below append to the list these values come from.
    const auto stagesBefore = lastDraw().state.stageStates;
    const auto samplersBefore = lastDraw().state.samplerStates;
    // The textured draw has unbound stage 0 by now, so the texture is bound again here, this time
    // the way a shader pass does it.
    ASSERT_TRUE(made->setTexture(0, texture, nullptr));
    ASSERT_TRUE(made->drawPrimitives(textures, 1, buffer, 0));
    EXPECT_EQ(lastDraw().state.stageStates, stagesBefore);
    EXPECT_EQ(lastDraw().textures[0], d3d9Serial(texture->texture));
    // The shader-pass binding's clamp is the only sampler change.
    auto expected = samplersBefore;
    expected[0][D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
    expected[0][D3DSAMP_ADDRESSV] = D3DTADDRESS_CLAMP;
    EXPECT_EQ(lastDraw().state.samplerStates, expected);
    texture->free();
}

// An ordinary error makes the draw return false and leaves the target usable. A lost device tears
// down the window's render device and calls the release handlers while the draw is still running.
TEST_F(TargetDrawing, AFailingCallStopsTheDrawAndALostDeviceReleasesTheTarget) {
    failNextD3D9Call("SetStreamSource", D3DERR_INVALIDCALL);
    const size_t before = drawCount();
    EXPECT_FALSE(made->drawPrimitives({}, 0, buffer, 0));
    EXPECT_EQ(drawCount(), before);
    EXPECT_NE(made->lastResultClass, DeviceResultClass::ok);
    // Textured, so that the unbinding after the draw meets a target its handler freed.
    DeviceTexture* texture = made->createTexture(textureKindPlain, 16, 16, false);
    // Counts the release of the texture. Together with the target's own handler that makes the two
    // releases expected below.
    texture->releaseHandler = counting();
    DeviceTexture* textures[] = {texture};
    failNextD3D9Call("DrawPrimitive", D3DERR_DEVICELOST);
    EXPECT_FALSE(made->drawPrimitives(textures, 1, buffer, drawTextured));
    EXPECT_EQ(RenderDevice::of(subject), nullptr);
    EXPECT_EQ(releases(), 2);
    // The handler has already dropped the target, so TearDown must not free it again.
    made = nullptr;
    // The buffer's render device let go of it; it is freed by its owner.
    EXPECT_EQ(buffer->renderDevice(), nullptr);
}

// Writing to a volume texture only marks it dirty. Binding it through setTexture brings the
// device's copy up to date and clears the mark, so a shader pass samples the new contents.
TEST_F(TargetDrawing, ShaderPassBindingUpdatesDirtyVolumesAndClamps) {
    DeviceVolumeTexture* volume = made->createVolumeTexture(4, 4, 4);
    ASSERT_NE(volume, nullptr);
    Ref<RowImage> box = volume->lockBox(0, 0, 0, 0, 4, 4, 4);
    ASSERT_TRUE(box);
    ASSERT_TRUE(volume->unlockBox(0, box));
    ASSERT_TRUE(volume->dirty);
    ASSERT_TRUE(made->setTexture(2, nullptr, volume));
    EXPECT_FALSE(volume->dirty);
    // The binding made by setTexture stays through a draw without textures, which is how the
    // record comes to show it on stage 2.
    ASSERT_TRUE(made->drawPrimitives({}, 0, buffer, 0));
    EXPECT_EQ(lastDraw().textures[2], d3d9Serial(volume->volume));
    const auto& sampler = lastDraw().state.samplerStates[2];
    EXPECT_EQ(sampler[D3DSAMP_ADDRESSW], D3DTADDRESS_CLAMP);
    EXPECT_EQ(sampler[D3DSAMP_MINFILTER], D3DTEXF_LINEAR);
    // Passing neither texture nor volume empties the stage, which is done before the volume is
    // freed.
    ASSERT_TRUE(made->setTexture(2, nullptr, nullptr));
    ASSERT_TRUE(made->drawPrimitives({}, 0, buffer, 0));
    EXPECT_EQ(lastDraw().textures[2], 0u);
    volume->free();
}

// The rectangles come as two parallel arrays with a count. Pair i copies sources[i] to
// destinations[i], and the whole call returns false at the first pair that fails.
TEST_F(TargetDrawing, StretchRectCopiesEachPairAndStopsAtTheFirstFailure) {
    DeviceTexture* from = made->createTexture(textureKindTarget, 16, 16, false);
    DeviceTexture* to = made->createTexture(textureKindTarget, 16, 16, false);
    const Rect sources[] = {{0, 0, 8, 8}, {8, 8, 16, 16}, {0, 0, 4, 4}};
    const Rect destinations[] = {{8, 8, 16, 16}, {0, 0, 8, 8}, {0, 0, 4, 4}};
    // A count of 2 leaves the third pair untouched. The second record must come from the second
    // pair, with source left 8 and destination right 8.
    ASSERT_TRUE(made->stretchRect(from->surfaceLevel(0), to->surfaceLevel(0), sources, destinations, 2));
    auto& stretches = backend->lastDevice()->stretches;
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_EQ(stretches[1].sourceRect.left, 8);
    EXPECT_EQ(stretches[1].destRect.right, 8);
    EXPECT_EQ(stretches[1].filter, D3DTEXF_NONE);
    // Only the next StretchRect call fails. Had the loop gone on to the other two pairs, the list
    // would hold four records and not two.
    failNextD3D9Call("StretchRect", D3DERR_INVALIDCALL);
    EXPECT_FALSE(made->stretchRect(from->surfaceLevel(0), to->surfaceLevel(0), sources, destinations, 3));
    EXPECT_EQ(stretches.size(), 2u);
    from->free();
    to->free();
}

bool translateForTest(std::vector<uint8_t>& code, const std::vector<uint8_t>& source, bool vertex, int32_t extra);
// Keeps the arguments of one hook call by value, since the source passed in may not live as long
// as the record.
struct HookCall {
    std::vector<uint8_t> source;
    bool vertex;
    int32_t extra;
};
// Outlives a single test run, so the test empties it before it installs the hook.
std::vector<HookCall> hookCalls;
// Stands in for a shader translator: it logs the call, rejects an empty source and otherwise
// returns the source with '!' appended. The extra byte tells translated code from the source that
// went in.
bool translateForTest(std::vector<uint8_t>& code, const std::vector<uint8_t>& source, bool vertex, int32_t extra) {
    hookCalls.push_back({source, vertex, extra});
    if (source.empty()) return false;
    code.assign(source.begin(), source.end());
    code.push_back('!');
    return true;
}

// Creating a shader runs the source through the hook and makes a device shader from the result.
// The vertex flag decides which of the two shader pointers is filled.
TEST_F(TargetDrawing, ShadersGoThroughTheCompileHookAndBindByKind) {
    hookCalls.clear();
    shaderCompileHook = translateForTest;
    const std::vector<uint8_t> source = {'p', 's'};
    DeviceShader* pixel = made->createShader(source, false, 7);
    DeviceShader* vertex = made->createShader(source, true, 8);
    // The hook refuses the empty source, so there is no shader. The call is still logged, hence
    // three hook calls but only two shaders registered with the render device.
    EXPECT_EQ(made->createShader({}, false, 0), nullptr);
    // The hook is global and is cleared before the assertions, so that one that ends the test
    // early cannot leave it set for later tests.
    shaderCompileHook = nullptr;
    ASSERT_NE(pixel, nullptr);
    ASSERT_NE(vertex, nullptr);
    ASSERT_EQ(hookCalls.size(), 3u);
    EXPECT_EQ(hookCalls[0].source, source);
    EXPECT_FALSE(hookCalls[0].vertex);
    EXPECT_EQ(hookCalls[0].extra, 7);
    EXPECT_TRUE(hookCalls[1].vertex);
    EXPECT_EQ(pixel->state, 1);
    EXPECT_NE(pixel->pixelShader, nullptr);
    EXPECT_EQ(pixel->vertexShader, nullptr);
    EXPECT_NE(vertex->vertexShader, nullptr);
    EXPECT_EQ(RenderDevice::of(subject)->shaders.size(), 2u);

    ASSERT_TRUE(made->setShader(pixel));
    const float constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Writes one four-float register, number 2, on the pixel side. The record then holds 3 * 4 =
    // 12 floats, with the values 1 to 4 at indices 8 to 11.
    ASSERT_TRUE(made->setShaderConstants(2, constants, 1, false));
    // The last argument picks the vertex side. Register 0 gets the values 5 to 8, so four floats
    // are recorded there.
    ASSERT_TRUE(made->setShaderConstants(0, constants + 4, 1, true));
    ASSERT_TRUE(made->drawPrimitives({}, 0, buffer, 0));
    const std::vector<uint8_t> translated = {'p', 's', '!'};
    EXPECT_EQ(lastDraw().pixelShader, translated);
    ASSERT_EQ(lastDraw().pixelConstants.size(), 12u);
    EXPECT_EQ(lastDraw().pixelConstants[8], 1);
    EXPECT_EQ(lastDraw().pixelConstants[11], 4);
    ASSERT_EQ(lastDraw().vertexConstants.size(), 4u);
    EXPECT_EQ(lastDraw().vertexConstants[0], 5);
    // A null shader takes the pixel shader off the device again, so the next draw records no
    // shader code.
    ASSERT_TRUE(made->setShader(nullptr));
    ASSERT_TRUE(made->drawPrimitives({}, 0, buffer, 0));
    EXPECT_TRUE(lastDraw().pixelShader.empty());

    pixel->free();
    vertex->free();
    EXPECT_TRUE(RenderDevice::of(subject)->shaders.empty());
}

} // namespace
} // namespace zt
