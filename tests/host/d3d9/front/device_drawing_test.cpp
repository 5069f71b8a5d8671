/*
 * Checks the front's drawing calls: which it refuses, what state a draw carries to the backend,
 * what a new device starts with and where clears land. The tests share a fixture that adds a
 * vertex buffer with four vertices to the device fixture. DrawingRules runs on both backends and
 * looks at the log just where there is one, while DrawingTest runs on the null backend and reads
 * its draw records. A draw needs a stream, a vertex format and an open scene, so the tests set
 * these up first, and they unbind the stream before the fixture releases the buffer.
 */
#include <bit>
#include <functional>

#include "host/d3d9/front/device.h"
#include "tests/host/d3d9/device_fixture.h"

namespace host::test {
namespace {

// The layout must match D3DFVF_XYZ | D3DFVF_DIFFUSE: 12 bytes of position and 4 of colour. The
// stride of 16 passed to SetStreamSource is this struct's size.
struct QuadVertex {
    float x, y, z;
    D3DCOLOR color;
};

// A device with a vertex buffer holding a quad of coloured vertices.
template <typename Fixture> class WithQuad : public Fixture {
protected:
    using Fixture::device;

    // The base SetUp has to run first, since it creates the device that makes the buffer.
    void SetUp() override {
        Fixture::SetUp();
        ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &buffer),
                  D3D_OK);
        // A lock of offset 0 and size 0 covers the whole buffer, here 4 x 16 = 64 bytes.
        void* bytes = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
        std::memcpy(bytes, quad, sizeof quad);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
    }
    // The buffer goes before the base TearDown, which expects the device's last Release to return
    // 0 and no object of the layer to be left alive.
    void TearDown() override {
        buffer->Release();
        Fixture::TearDown();
    }

    // The vertices are in triangle strip order, and their colours differ so that a record shows
    // which of them were drawn.
    const QuadVertex quad[4] = {{-1, -1, 0, 0x11}, {-1, 1, 0, 0x22}, {1, -1, 0, 0x33}, {1, 1, 0, 0x44}};
    IDirect3DVertexBuffer9* buffer = nullptr;
};

using DrawingTest = WithQuad<NullDeviceTest>;
using DrawingRules = WithQuad<DeviceTest>;
// Gives each DrawingRules test two instances, such as Backends/DrawingRules.RefusedCalls/Null and
// the same name ending in Gl.
D3D9_ON_EVERY_BACKEND(DrawingRules);

// Calls that must return D3DERR_INVALIDCALL, first outside a scene and then inside one. The valid
// draw at the end shows that the refusals left the device usable.
TEST_P(DrawingRules, RefusedCalls) {
    IDirect3DTexture9* system = texture(4, 4, D3DPOOL_SYSTEMMEM);
    IDirect3DTexture9* plain = texture(4, 4, D3DPOOL_DEFAULT);
    IDirect3DSurface9* plainLevel = levelSurface(plain);
    IDirect3DSurface9* back = backBuffer();
    const D3DMATRIX m{};
    // Against the 64 x 32 back buffer, wide reaches x = 65. So does shifted, at 1 + 64, while its
    // lower edge 1 + 31 = 32 fits. In depths the minimum 0.5 is above the maximum 0.25.
    const D3DVIEWPORT9 wide{0, 0, 65, 32, 0, 1}, shifted{1, 1, 64, 31, 0, 1}, depths{0, 0, 8, 8, 0.5f, 0.25f};
    const float constants[8] = {};
    const D3DRECT rect{0, 0, 1, 1};
    const uint8_t code[4] = {1, 2, 3, 4};
    IDirect3DPixelShader9* pixelShader = nullptr;
    // The calls are wrapped in functions so that they run in the loop, in table order, and not
    // while the table is being built.
    struct Case {
        const char* call;
        std::function<HRESULT()> run;
    };
    // Ranges are tested at their edges: two pixel constants from register 223 start on the last
    // register and end one past it. For Clear, the rectangle count and pointer must agree, so a
    // count without a pointer and a pointer without a count are both refused. No scene is open
    // yet, which is what EndScene and DrawPrimitive fail on.
    const Case cases[] = {
        {"SetRenderState of a state outside the set", [&] { return device->SetRenderState(14, 1); }},
        {"SetRenderState of a state past the table", [&] { return device->SetRenderState(500, 1); }},
        {"SetRenderState BLENDOP SUBTRACT", [&] { return device->SetRenderState(D3DRS_BLENDOP, 2); }},
        {"SetRenderState LIGHTING 2", [&] { return device->SetRenderState(D3DRS_LIGHTING, 2); }},
        {"SetSamplerState of sampler 8", [&] { return device->SetSamplerState(8, D3DSAMP_ADDRESSU, 1); }},
        {"SetSamplerState BORDERCOLOR", [&] { return device->SetSamplerState(0, 4, 0); }},
        {"SetSamplerState MIPFILTER POINT", [&] { return device->SetSamplerState(0, D3DSAMP_MIPFILTER, 1); }},
        {"SetTextureStageState of stage 8", [&] { return device->SetTextureStageState(8, D3DTSS_COLOROP, 4); }},
        {"SetTextureStageState TEXCOORDINDEX", [&] { return device->SetTextureStageState(0, 11, 0); }},
        {"SetTextureStageState COLOROP ADD", [&] { return device->SetTextureStageState(0, D3DTSS_COLOROP, 7); }},
        {"SetTransform TEXTURE0", [&] { return device->SetTransform(16, &m); }},
        {"SetTransform without a matrix", [&] { return device->SetTransform(D3DTS_WORLD, nullptr); }},
        {"SetViewport wider than the target", [&] { return device->SetViewport(&wide); }},
        {"SetViewport past the target's bottom", [&] { return device->SetViewport(&shifted); }},
        {"SetViewport with depths reversed", [&] { return device->SetViewport(&depths); }},
        {"SetTexture of stage 8", [&] { return device->SetTexture(8, plain); }},
        {"SetTexture of a system-memory texture", [&] { return device->SetTexture(0, system); }},
        {"SetStreamSource of stream 1", [&] { return device->SetStreamSource(1, buffer, 0, 16); }},
        {"SetStreamSource with stride 0", [&] { return device->SetStreamSource(0, buffer, 0, 0); }},
        {"SetRenderTarget 1", [&] { return device->SetRenderTarget(1, back); }},
        {"SetRenderTarget to none", [&] { return device->SetRenderTarget(0, nullptr); }},
        {"SetRenderTarget to a plain texture's level", [&] { return device->SetRenderTarget(0, plainLevel); }},
        {"SetFVF XYZRHW", [&] { return device->SetFVF(D3DFVF_XYZRHW); }},
        {"SetPixelShaderConstantF past register 223",
         [&] { return device->SetPixelShaderConstantF(223, constants, 2); }},
        {"SetPixelShaderConstantF without data", [&] { return device->SetPixelShaderConstantF(0, nullptr, 1); }},
        {"SetVertexShaderConstantF past register 255",
         [&] { return device->SetVertexShaderConstantF(256, constants, 1); }},
        {"CreatePixelShader without code", [&] { return device->CreatePixelShader(code, 0, &pixelShader); }},
        {"EndScene outside a scene", [&] { return device->EndScene(); }},
        {"DrawPrimitive outside a scene", [&] { return device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }},
        {"Clear of the depth buffer", [&] { return device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0); }},
        {"Clear of the target and stencil",
         [&] { return device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0, 1, 0); }},
        {"Clear of rectangles not given", [&] { return device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1, 0); }},
        {"Clear of 0 rectangles given", [&] { return device->Clear(0, &rect, D3DCLEAR_TARGET, 0, 1, 0); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), D3DERR_INVALIDCALL) << c.call;

    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The refused second BeginScene must leave the first scene open, as the draws below depend on
    // it.
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL) << "a scene within a scene";
    // The order of these cases matters: each builds on the state left by the ones before, so that
    // one thing is wrong at a time. The draw past the end asks for a strip of 2 + 2 = 4 vertices
    // from vertex 1, that is vertices 1 to 4, but the buffer ends at vertex 3.
    const Case draws[] = {
        {"DrawPrimitive without a stream", [&] { return device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }},
        {"DrawPrimitive without a vertex format",
         [&] {
             // The stream stays bound for the cases that follow; here the vertex format alone is
             // still lacking.
             device->SetStreamSource(0, buffer, 0, 16);
             return device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
         }},
        {"DrawPrimitive of type 7",
         [&] {
             // Sets the format the next two cases also need. Direct3D's primitive types run from 1
             // to 6, so 7 is the first unknown one.
             device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
             return device->DrawPrimitive(7, 0, 2);
         }},
        {"DrawPrimitive of no primitives", [&] { return device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 0); }},
        {"DrawPrimitive past the buffer's end", [&] { return device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2); }},
        {"DrawPrimitive with a stride below the format's",
         [&] {
             // One texture coordinate set adds two floats, making a vertex 16 + 8 = 24 bytes
             // against the stride of 16.
             device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
             return device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
         }},
        {"DrawPrimitive from a locked buffer",
         [&] {
             // Goes back to the 16-byte format, so that the lock is the sole reason left to refuse
             // the draw. Even a read-only lock counts.
             device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
             void* bytes;
             buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY);
             // The result is kept until after Unlock; with the buffer still locked, the valid draw
             // below would be refused too.
             HRESULT result = device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
             buffer->Unlock();
             return result;
         }},
    };
    for (const Case& c : draws) EXPECT_EQ(c.run(), D3DERR_INVALIDCALL) << c.call;
    // Uses the stream and format left by the last case, and is the same call that was refused
    // while the buffer was locked.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    // The log is null on GL. A count of 1 means that no refused draw reached the backend.
    if (log) {
        EXPECT_EQ(log->draws.size(), 1u);
    }
    // Stride 0 is accepted when there is no buffer, though it was refused above with one.
    EXPECT_EQ(device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    for (IUnknown* o : std::initializer_list<IUnknown*>{system, plain, plainLevel, back}) o->Release();
}

// Sets state of every kind the record holds except a vertex shader, draws twice with a change of
// the vertices in between, then compares the records with what was set.
TEST_F(DrawingTest, DrawsAreRecordedWithTheirState) {
    IDirect3DTexture9* t = texture(4, 4, D3DPOOL_DEFAULT);
    const uint8_t code[] = {0, 3, 0xFF, 0xFF, 'p', 's'};
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(device->CreatePixelShader(code, sizeof code, &shader), D3D_OK);
    D3DMATRIX world{};
    world.m[3][0] = 0.5f;
    const float constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const D3DVIEWPORT9 viewport{2, 4, 32, 16, 0, 1};
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, 16), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->SetTexture(2, t), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    // Float states travel as their bits in a DWORD, so a numeric cast would be wrong: -0.5f is
    // passed as 0xBF000000.
    ASSERT_EQ(device->SetSamplerState(2, D3DSAMP_MIPMAPLODBIAS, std::bit_cast<DWORD>(-0.5f)), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &world), D3D_OK);
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(shader), D3D_OK);
    // Two registers from register 1 on, leaving register 0 unset to show how the record fills the
    // gap.
    ASSERT_EQ(device->SetPixelShaderConstantF(1, constants, 2), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // Drawn vertices are copied: later writes do not change the record.
    void* bytes = nullptr;
    // The buffer is overwritten while the scene is still open, so a record that pointed at the
    // buffer would now show zeros for the first draw.
    ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
    std::memset(bytes, 0, sizeof quad);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    // One point from vertex 3, the last in the buffer. Its 16 bytes are zero by now.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, 3, 1), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);

    // The count is asserted because the records are indexed below. No draw follows, so the
    // reference into the vector stays valid.
    ASSERT_EQ(log->draws.size(), 2u);
    const d3d9::DrawRecord& r = log->draws[0];
    EXPECT_EQ(r.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(r.primitiveCount, 2u);
    // 0x42 is D3DFVF_XYZ (0x02) | D3DFVF_DIFFUSE (0x40).
    EXPECT_EQ(r.state.fvf, 0x42u);
    EXPECT_EQ(r.state.streamStride, 16u);
    // A strip of 2 triangles uses 4 vertices, 64 bytes. Asserting the size first keeps memcmp
    // within the record.
    ASSERT_EQ(r.vertices.size(), sizeof quad);
    EXPECT_EQ(std::memcmp(r.vertices.data(), quad, sizeof quad), 0);
    // Textures are recorded by serial, and a stage without one has serial 0.
    EXPECT_EQ(r.textures[2], d3d9Serial(t));
    EXPECT_EQ(r.textures[0], 0u);
    IDirect3DSurface9* back = backBuffer();
    // The test never sets a render target, so the record must name the back buffer.
    EXPECT_EQ(r.target, storeOf(back).serial);
    back->Release();
    EXPECT_EQ(r.pixelShader, std::vector<uint8_t>(code, code + sizeof code));
    EXPECT_TRUE(r.vertexShader.empty());
    EXPECT_EQ(r.state.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(r.state.renderStates[D3DRS_SRCBLEND], D3DBLEND_SRCALPHA);
    EXPECT_EQ(r.state.renderStates[D3DRS_BLENDOP], D3DBLENDOP_MAX);
    EXPECT_EQ(r.state.renderStates[D3DRS_CULLMODE], D3DCULL_NONE);
    EXPECT_EQ(r.state.samplerStates[2][D3DSAMP_ADDRESSU], D3DTADDRESS_CLAMP);
    EXPECT_EQ(std::bit_cast<float>(r.state.samplerStates[2][D3DSAMP_MIPMAPLODBIAS]), -0.5f);
    EXPECT_EQ(r.state.stageStates[2][D3DTSS_ALPHAOP], D3DTOP_SELECTARG2);
    EXPECT_EQ(r.state.world, world);
    EXPECT_EQ(r.state.viewport, viewport);
    // Registers 0 to 2, register 0 never set.
    EXPECT_EQ(r.pixelConstants, (std::vector<float>{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(log->draws[1].type, D3DPT_POINTLIST);
    EXPECT_EQ(log->draws[1].vertices, std::vector<uint8_t>(16, 0));

    // Takes the texture, shader and stream off the device before the test's own references go,
    // ahead of the fixture's check that nothing lives on.
    ASSERT_EQ(device->SetTexture(2, nullptr), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(nullptr), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    shader->Release();
    t->Release();
}

// Sets no more than a draw needs, the vertex format and the stream, so the rest of the record is
// the device's initial state.
TEST_F(DrawingTest, NewDevicesStartFromDirect3DsDefaults) {
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, 16), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // One triangle from vertex 1 takes vertices 1, 2 and 3, or 48 bytes starting at quad[1].
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const d3d9::DrawRecord& r = log->draws.at(0);
    struct Case {
        DWORD state, value;
    };
    for (Case c : {Case{D3DRS_LIGHTING, 1},
                   {D3DRS_CULLMODE, D3DCULL_CCW},
                   {D3DRS_ZENABLE, D3DZB_FALSE},
                   {D3DRS_ALPHABLENDENABLE, 0},
                   {D3DRS_SRCBLEND, D3DBLEND_ONE},
                   {D3DRS_DESTBLEND, D3DBLEND_ZERO},
                   {D3DRS_BLENDOP, D3DBLENDOP_ADD},
                   {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
                   {D3DRS_FILLMODE, D3DFILL_SOLID}})
        EXPECT_EQ(r.state.renderStates[c.state], c.value) << c.state;
    // Stage 0 starts enabled and stage 1 disabled. Stage 3 and sampler 5 stand for the higher
    // indices, which need their defaults too.
    EXPECT_EQ(r.state.stageStates[0][D3DTSS_COLOROP], D3DTOP_MODULATE);
    EXPECT_EQ(r.state.stageStates[0][D3DTSS_ALPHAOP], D3DTOP_SELECTARG1);
    EXPECT_EQ(r.state.stageStates[1][D3DTSS_COLOROP], D3DTOP_DISABLE);
    EXPECT_EQ(r.state.stageStates[3][D3DTSS_COLORARG1], D3DTA_TEXTURE);
    EXPECT_EQ(r.state.samplerStates[5][D3DSAMP_MINFILTER], D3DTEXF_POINT);
    EXPECT_EQ(r.state.samplerStates[5][D3DSAMP_MAXANISOTROPY], 1u);
    EXPECT_EQ(r.state.projection.m[2][2], 1.0f);
    // The first viewport is the size of the fixture's 64 x 32 back buffer.
    EXPECT_EQ(r.state.viewport, (D3DVIEWPORT9{0, 0, 64, 32, 0, 1}));
    // Three vertices from the second on.
    EXPECT_EQ(std::memcmp(r.vertices.data(), &quad[1], 48), 0);
    ASSERT_EQ(device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
}

// Clears are cut to the viewport, with or without rectangles. Both backends are checked by their
// pixels, and the null one also by the rectangles it recorded.
TEST_P(DrawingRules, ClearsStayInsideTheViewportAndTarget) {
    IDirect3DSurface9* back = backBuffer();
    const D3DVIEWPORT9 viewport{4, 4, 8, 8, 0, 1};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    // The viewport covers 4 to 11 both ways. The first rectangle is cut to {4, 4, 12, 6}, the
    // second lies wholly outside and is dropped from the record, and the third is inside and stays
    // as it is.
    const D3DRECT rects[] = {{-5, -5, 100, 6}, {20, 20, 30, 30}, {10, 10, 11, 11}};
    ASSERT_EQ(device->Clear(3, rects, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0), D3D_OK);
    if (log) {
        ASSERT_EQ(log->clears.size(), 1u);
        EXPECT_EQ(log->clears[0].rects, (std::vector<RECT>{{4, 4, 12, 6}, {10, 10, 11, 11}}));
    }
    struct Probe {
        UINT x, y;
        uint32_t color;
    };
    // Reads the surface back through the backend before probing, so the pixels include what was
    // cleared on GL.
    auto check = [&](IDirect3DSurface9* surface, std::initializer_list<Probe> probes) {
        const d3d9::PixelStore& s = pixelsOf(surface);
        for (const Probe& p : probes) EXPECT_EQ(pixel32(s, p.x, p.y), p.color) << p.x << ", " << p.y;
    };
    // Right and bottom edges are exclusive: (11, 5) is the last pixel of the cut rectangle, while
    // (12, 5) and (4, 6) are just outside and keep the 0 they had.
    check(back, {{4, 4, 0xFFFF0000}, {11, 5, 0xFFFF0000}, {12, 5, 0}, {4, 6, 0}, {10, 10, 0xFFFF0000}, {3, 4, 0}});
    // No rectangles: the whole viewport.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0), D3D_OK);
    if (log) {
        EXPECT_EQ(log->clears[1].rects, (std::vector<RECT>{{4, 4, 12, 12}}));
    }
    // (11, 11) is the viewport's last pixel, and its neighbours to the right and below must stay
    // 0.
    check(back, {{3, 3, 0}, {4, 4, 0xFF0000FF}, {11, 11, 0xFF0000FF}, {12, 11, 0}, {11, 12, 0}});
    // A new render target takes a viewport of its whole size.
    IDirect3DTexture9* target = texture(16, 16, D3DPOOL_DEFAULT, D3DFMT_A8R8G8B8, 1, D3DUSAGE_RENDERTARGET);
    IDirect3DSurface9* level = levelSurface(target);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80808080, 1, 0), D3D_OK);
    if (log) {
        // The full 16 x 16 shows that SetRenderTarget replaced the 8 x 8 viewport set earlier.
        EXPECT_EQ(log->clears[2].rects, (std::vector<RECT>{{0, 0, 16, 16}}));
        EXPECT_EQ(log->clears[2].target, storeOf(level).serial);
    }
    check(level, {{0, 0, 0x80808080}, {15, 15, 0x80808080}});
    // A target cannot be set to none, so putting the back buffer back is how the device lets go of
    // the level before it is released.
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    level->Release();
    target->Release();
    back->Release();
}

} // namespace
} // namespace host::test
