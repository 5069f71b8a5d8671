/*
 * Renders small quads and triangles with no pixel shader set and compares the pixels read back
 * with colours or coverage worked out on the CPU. Each test sets its states, has target() bind and
 * clear a fresh surface, draws, then calls read() on that surface. The order matters: a reset
 * comes before the states it would undo, and the target comes before the viewport, because binding
 * a render target sets the viewport back to the whole surface. Blended and combined colours are
 * compared within near()'s tolerance, while coverage, winding and flat colours must match exactly.
 */
#include <functional>

#include "tests/host/d3d9/gl/gl_scene.h"

namespace host::test {
namespace {

using FixedFunctionTest = GlScene;

// All four are 0xAARRGGBB. Within each one the four channels differ, and the four alphas differ
// from one another, so a swapped channel or an alpha taken from the wrong source changes the
// result.
constexpr D3DCOLOR background = 0x80204060;
constexpr D3DCOLOR texel0 = 0xC0806040;
constexpr D3DCOLOR texel1 = 0x40FF2080;
constexpr D3DCOLOR diffuse = 0x60FF8010;

// Multiplies alpha along with the colour, as a modulate on both operations would; a case that
// takes its alpha elsewhere picks the channels it needs from the result.
Rgba times(const Rgba& a, const Rgba& b) {
    return {a.a * b.a, a.r * b.r, a.g * b.g, a.b * b.b};
}

// One factor serves all four channels, which is how blending treats alpha until separate alpha
// blending is switched on. For the diffuse colour over the background by source alpha, red is 1 x
// 0.376 + 0.125 x 0.624 = 0.455, or 116 of 255. Nothing is clamped here; colorOf does that.
Rgba blended(const Rgba& s, float sf, const Rgba& d, float df) {
    return {s.a * sf + d.a * df, s.r * sf + d.r * df, s.g * sf + d.g * df, s.b * sf + d.b * df};
}

// One quad with texel0 at stage 0 (and texel1 at stage 1 where asked), the diffuse colour at every
// vertex, over the background: each set-up of stages and blending against the colour Direct3D's
// rules give on the CPU.
TEST_F(FixedFunctionTest, CombinerSetUpsAndBlendModes) {
    const Rgba t0 = rgbaOf(texel0), t1 = rgbaOf(texel1), d = rgbaOf(diffuse), bg = rgbaOf(background);
    struct Case {
        const char* name;
        // Which of stages 0 and 1 get a texture bound. The stage operations are set separately, so
        // a case can bind a second texture and still expect it to be ignored.
        bool textured, second;
        // Runs after the reset and plainStates, so it needs to name only the states that differ
        // from those.
        std::function<void(IDirect3DDevice9Ex*)> setUp;
        Rgba expected;
    };
    // Builds a set-up instead of applying it, so that the table can hold it until its case runs.
    // The returned lambda copies the arguments, because they are gone by the time it is called.
    auto stage = [](DWORD i, DWORD colorOp, DWORD arg1, DWORD arg2, DWORD alphaOp, DWORD alphaArg1, DWORD alphaArg2) {
        return [=](IDirect3DDevice9Ex* dev) {
            dev->SetTextureStageState(i, D3DTSS_COLOROP, colorOp);
            dev->SetTextureStageState(i, D3DTSS_COLORARG1, arg1);
            dev->SetTextureStageState(i, D3DTSS_COLORARG2, arg2);
            dev->SetTextureStageState(i, D3DTSS_ALPHAOP, alphaOp);
            dev->SetTextureStageState(i, D3DTSS_ALPHAARG1, alphaArg1);
            dev->SetTextureStageState(i, D3DTSS_ALPHAARG2, alphaArg2);
        };
    };
    // The factors given here reach alpha as well as colour, since separate alpha blending is off
    // after the reset.
    auto blend = [](DWORD source, DWORD dest, DWORD op = D3DBLENDOP_ADD) {
        return [=](IDirect3DDevice9Ex* dev) {
            dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
            dev->SetRenderState(D3DRS_SRCBLEND, source);
            dev->SetRenderState(D3DRS_DESTBLEND, dest);
            dev->SetRenderState(D3DRS_BLENDOP, op);
        };
    };
    // Runs a before b, so b can add to or override what a set. The parameters are auto because
    // each lambda has a type of its own.
    auto both = [](auto a, auto b) {
        return [=](IDirect3DDevice9Ex* dev) {
            a(dev);
            b(dev);
        };
    };
    const auto none = [](IDirect3DDevice9Ex*) {};
    // Only the colour channels of this product are used: by default stage 0 modulates colour but
    // selects the texture's alpha unchanged.
    const Rgba modulated = times(t0, d);
    // At stage 0 D3DTA_CURRENT means the diffuse colour, as no stage comes before it, so selecting
    // it yields d. D3DBLENDOP_MAX ignores the blend factors: with both set to zero the result is
    // still the larger channel, 0x80FF8060 here, where factors that counted would give black.
    const Case cases[] = {
        {"the defaults: colour texture x diffuse, alpha the texture's",
         true,
         false,
         none,
         {t0.a, modulated.r, modulated.g, modulated.b}},
        {"untextured: the diffuse colour whatever the stage says", false, false, none, d},
        {"select the current colour, modulate alpha",
         true,
         false,
         stage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE),
         {t0.a * d.a, d.r, d.g, d.b}},
        {"diffuse as the first argument", true, false,
         stage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE), d},
        {"a second stage modulates the first; its disabled alpha passes the first's",
         true,
         true,
         both(
             stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT),
             stage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT)),
         {t0.a, t1.r * t0.r, t1.g * t0.g, t1.b * t0.b}},
        {"a disabled second stage ends the chain", true, true,
         both(
             stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT),
             stage(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT)),
         t0},
        {"source alpha over the background", false, false, blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA),
         blended(d, d.a, bg, 1 - d.a)},
        {"premultiplied over the background", false, false, blend(D3DBLEND_ONE, D3DBLEND_INVSRCALPHA),
         blended(d, 1, bg, 1 - d.a)},
        {"the background kept", false, false, blend(D3DBLEND_ZERO, D3DBLEND_ONE), bg},
        {"the larger of each channel",
         false,
         false,
         blend(D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MAX),
         {std::max(d.a, bg.a), std::max(d.r, bg.r), std::max(d.g, bg.g), std::max(d.b, bg.b)}},
        {"separate alpha: colour by source alpha, alpha premultiplied",
         false,
         false,
         both(blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA),
              [](IDirect3DDevice9Ex* dev) {
                  // These replace the factors for alpha only; colour keeps source alpha and its
                  // inverse from the blend before. Alpha becomes 0.376 + 0.502 x 0.624 = 0.689, or
                  // 176 of 255, where the colour factors would have given 116.
                  dev->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, 1);
                  dev->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
                  dev->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA);
              }),
         {d.a + bg.a * (1 - d.a), d.r * d.a + bg.r * (1 - d.a), d.g * d.a + bg.g * (1 - d.a),
          d.b * d.a + bg.b * (1 - d.a)}},
        {"lighting without lights: black with the diffuse alpha",
         false,
         false,
         [](IDirect3DDevice9Ex* dev) { dev->SetRenderState(D3DRS_LIGHTING, 1); },
         {d.a, 0, 0, 0}},
    };
    // A single texel gives the same colour at every coordinate, so neither filtering nor the
    // quad's coordinates affect the comparison. Both textures are made once and used again after
    // each ResetEx, which on an Ex device keeps resources.
    IDirect3DTexture9* first = filledTexture(D3DFMT_A8R8G8B8, 1, 1, [](UINT, UINT, UINT) { return texel0; });
    IDirect3DTexture9* second = filledTexture(D3DFMT_A8R8G8B8, 1, 1, [](UINT, UINT, UINT) { return texel1; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DPRESENT_PARAMETERS p = windowedParameters();
        // A reset brings every state back to its default.
        ASSERT_EQ(device->ResetEx(&p, nullptr), D3D_OK);
        // Must follow the reset, which turns lighting and counter-clockwise culling back on.
        plainStates();
        // Comes after plainStates because the lighting case switches lighting on again; the other
        // way round it would be switched off before the draw.
        c.setUp(device);
        // Made after the reset, which puts the back buffer in place as the render target. The
        // clear ignores the blend states just set, so the background goes in unchanged.
        IDirect3DSurface9* out = target(2, 2, background);
        ASSERT_EQ(device->SetTexture(0, c.textured ? first : nullptr), D3D_OK);
        ASSERT_EQ(device->SetTexture(1, c.second ? second : nullptr), D3D_OK);
        ASSERT_EQ(draw(viewportQuad(diffuse)), D3D_OK);
        // The last pixel of the 2 x 2 target stands for all of them: the quad covers the target
        // and has one colour at every vertex.
        D3DCOLOR got = read(out)[3];
        EXPECT_TRUE(near(got, colorOf(c.expected))) << std::hex << got << " for " << colorOf(c.expected);
    }
}

// Red quads drawn through the three transforms onto a 16 x 16 target cleared to blue: the
// projection maps pixel coordinates (y down) to clip space, and the pixels covered are exactly
// those whose centres lie inside, top row first.
TEST_F(FixedFunctionTest, TransformsPutAQuadOnKnownPixels) {
    // With row vectors this gives x' = x / 8 - 1 and y' = 1 - y / 8, so (0, 0) goes to the
    // top-left corner (-1, 1) and (16, 16) to (1, -1). The translation sits in row 3, and w stays
    // 1.
    D3DMATRIX pixels{};
    pixels.m[0][0] = 1.0f / 8;
    pixels.m[1][1] = -1.0f / 8;
    pixels.m[2][2] = 1;
    pixels.m[3][0] = -1;
    pixels.m[3][1] = 1;
    pixels.m[3][3] = 1;
    // Identity with the offset in row 3, where a row vector picks it up; (0, 0) gives the plain
    // identity.
    auto translation = [](float x, float y) {
        D3DMATRIX m{};
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
        m.m[3][0] = x;
        m.m[3][1] = y;
        return m;
    };
    D3DMATRIX doubling{};
    doubling.m[0][0] = doubling.m[1][1] = 2;
    doubling.m[2][2] = doubling.m[3][3] = 1;
    struct Case {
        const char* name;
        D3DMATRIX world, view;
        // Right and bottom are exclusive, as the comparison below treats them.
        RECT covered;
    };
    // The 4 x 2 quad doubled is 8 x 4, and moving it by 1 covers columns 1 to 8. Were the view
    // applied first, the move would be doubled too and columns 2 to 9 would be covered.
    const Case cases[] = {
        {"moved by the world", translation(2, 3), translation(0, 0), {2, 3, 6, 5}},
        // Row vectors: the world scales first, then the view moves.
        {"world then view", doubling, translation(1, 0), {1, 0, 9, 4}},
        {"view then nothing", translation(0, 0), translation(10, 12), {10, 12, 14, 14}},
    };
    plainStates();
    // Set once, since no reset happens in the loop and the cases change only world and view.
    ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &pixels), D3D_OK);
    // A 4 x 2 quad at the origin.
    const std::vector<TexturedVertex> quad = {{0, 0, 0, 0xFFFF0000, 0, 0},
                                              {4, 0, 0, 0xFFFF0000, 0, 0},
                                              {0, 2, 0, 0xFFFF0000, 0, 0},
                                              {4, 2, 0, 0xFFFF0000, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &c.world), D3D_OK);
        ASSERT_EQ(device->SetTransform(D3DTS_VIEW, &c.view), D3D_OK);
        // A fresh blue target per case keeps the previous quad's pixels out of the comparison.
        IDirect3DSurface9* out = target(16, 16, 0xFF0000FF);
        ASSERT_EQ(draw(quad), D3D_OK);
        const std::vector<D3DCOLOR> got = read(out);
        for (LONG y = 0; y < 16; ++y)
            for (LONG x = 0; x < 16; ++x) {
                bool inside = x >= c.covered.left && x < c.covered.right && y >= c.covered.top && y < c.covered.bottom;
                EXPECT_EQ(got[16 * y + x], inside ? 0xFFFF0000u : 0xFF0000FFu) << x << ", " << y;
            }
    }
}

TEST_F(FixedFunctionTest, TheViewportPlacesClipSpaceOnTheTarget) {
    plainStates();
    IDirect3DSurface9* out = target(16, 16, 0xFF0000FF);
    // X 8, Y 4, width 8, height 12. Clip y of 1, 0 and -1 land on rows 4, 10 and 16. It is set
    // after target(), both because binding the target would undo it and because a clear reaches
    // only the viewport, which would leave the rest of the surface without its blue.
    const D3DVIEWPORT9 lowerRight{8, 4, 8, 12, 0, 1};
    ASSERT_EQ(device->SetViewport(&lowerRight), D3D_OK);
    // The quad's top half green, its bottom half red: the viewport's top rows come first.
    ASSERT_EQ(draw({{-1, 1, 0, 0xFF00FF00, 0, 0},
                    {1, 1, 0, 0xFF00FF00, 0, 0},
                    {-1, 0, 0, 0xFF00FF00, 0, 0},
                    {1, 0, 0, 0xFF00FF00, 0, 0}}),
              D3D_OK);
    // Shares the edge y = 0 with the green quad, so row 9 is the last green row and row 10 the
    // first red one, with no gap or overlap.
    ASSERT_EQ(draw({{-1, 0, 0, 0xFFFF0000, 0, 0},
                    {1, 0, 0, 0xFFFF0000, 0, 0},
                    {-1, -1, 0, 0xFFFF0000, 0, 0},
                    {1, -1, 0, 0xFFFF0000, 0, 0}}),
              D3D_OK);
    const std::vector<D3DCOLOR> got = read(out);
    for (UINT y = 0; y < 16; ++y)
        for (UINT x = 0; x < 16; ++x) {
            D3DCOLOR expected = x < 8 || y < 4 ? 0xFF0000FF : y < 10 ? 0xFF00FF00 : 0xFFFF0000;
            EXPECT_EQ(got[16 * y + x], expected) << x << ", " << y;
        }
}

// A triangle over the whole target, wound one way or the other as the screen shows it.
TEST_F(FixedFunctionTest, CullingByScreenWinding) {
    // Reaches past clip space to 3 and -3 so that one triangle covers the square; its long edge
    // just touches the bottom-right corner (1, -1). Top left, then right, then down is clockwise
    // on screen.
    const std::vector<TexturedVertex> clockwise = {
        {-1, 1, 0, 0xFFFFFFFF, 0, 0}, {3, 1, 0, 0xFFFFFFFF, 0, 0}, {-1, -3, 0, 0xFFFFFFFF, 0, 0}};
    // Swapping the last two vertices reverses the winding and leaves the covered area as it was.
    const std::vector<TexturedVertex> counterClockwise = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        DWORD cull;
        bool clockwiseDrawn, counterClockwiseDrawn;
    };
    // The cull mode names the winding that is thrown away, so D3DCULL_CCW keeps the clockwise
    // triangle.
    const Case cases[] = {
        {D3DCULL_NONE, true, true},
        {D3DCULL_CCW, true, false},
        {D3DCULL_CW, false, true},
    };
    plainStates();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cull);
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, c.cull), D3D_OK);
        for (bool cw : {true, false}) {
            IDirect3DSurface9* out = target(4, 4, 0);
            ASSERT_EQ(draw(cw ? clockwise : counterClockwise, D3DPT_TRIANGLELIST), D3D_OK);
            // Index 5 is pixel (1, 1), well inside the triangle. It is white if drawn and still 0
            // from the clear if culled.
            EXPECT_EQ(read(out)[5] == 0xFFFFFFFF, cw ? c.clockwiseDrawn : c.counterClockwiseDrawn) << cw;
        }
    }
}

// Flat shading takes the first vertex's colour, as Direct3D does.
TEST_F(FixedFunctionTest, FlatShadingTakesTheFirstVertex) {
    plainStates();
    ASSERT_EQ(device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT), D3D_OK);
    IDirect3DSurface9* out = target(4, 4, 0);
    // Red, green and blue vertices show which one supplied the colour. GL's own default is the
    // last vertex, which would make the target blue; interpolation would give a mixture.
    ASSERT_EQ(draw({{-1, 1, 0, 0xFFFF0000, 0, 0}, {3, 1, 0, 0xFF00FF00, 0, 0}, {-1, -3, 0, 0xFF0000FF, 0, 0}},
                   D3DPT_TRIANGLELIST),
              D3D_OK);
    for (D3DCOLOR c : read(out)) EXPECT_EQ(c, 0xFFFF0000u);
}

} // namespace
} // namespace host::test
