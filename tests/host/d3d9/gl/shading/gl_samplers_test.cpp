/*
 * Draws a 4 x 4 texture through the device and compares the pixels read back with colours worked
 * out on the CPU. The first test varies the address modes and the filter and checks all 64 pixels
 * of a target against sample(), which finds its texels through addressed() and gridTexel(). The
 * second gives each mip level its own colour, so that one pixel tells which level was read. The
 * cases of a test share one device and texture, so each case sets the states it varies before it
 * draws.
 */
#include <bit>

#include "tests/host/d3d9/gl/gl_scene.h"

namespace host::test {
namespace {

using SamplersTest = GlScene;

// Red steps by 50 per column and green by 50 per row, so a texel taken from the wrong place is
// plainly off. Texel (2, 1) is 140, 90, 40, that is 0xFF8C5A28.
D3DCOLOR gridTexel(UINT x, UINT y, UINT) {
    return 0xFF000000 | (40 + 50 * x) << 16 | (40 + 50 * y) << 8 | (x * y * 20);
}

// A texel index after an address mode, as Direct3D describes them.
int addressed(int i, int size, DWORD mode) {
    switch (mode) {
    case D3DTADDRESS_CLAMP:
        return std::clamp(i, 0, size - 1);
    case D3DTADDRESS_MIRROR: {
        // The remainder of a negative number is negative in C++, hence the addition and the second
        // remainder. With size 4, index -1 becomes 7 and mirrors to 0; index 5 mirrors to 2.
        int p = ((i % (2 * size)) + 2 * size) % (2 * size);
        return p < size ? p : 2 * size - 1 - p;
    }
    default:
        return ((i % size) + size) % size;
    }
}

// The reference sample of the 4 x 4 grid at (u, v).
D3DCOLOR sample(float u, float v, DWORD modeU, DWORD modeV, DWORD filter) {
    auto texel = [&](int x, int y) { return rgbaOf(gridTexel(addressed(x, 4, modeU), addressed(y, 4, modeV), 0)); };
    // A cast alone would round towards zero and put -0.5 into texel 0; floor puts it into texel
    // -1, which the address mode then maps.
    if (filter == D3DTEXF_POINT)
        return colorOf(texel(static_cast<int>(std::floor(u * 4)), static_cast<int>(std::floor(v * 4))));
    // Texel centres lie at halves, so the shift puts them on whole numbers: u = 0.5 gives x = 1.5,
    // an equal mix of columns 1 and 2.
    const float x = u * 4 - 0.5f, y = v * 4 - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    Rgba c{};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const float w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            Rgba t = texel(x0 + dx, y0 + dy);
            c = {c.a + w * t.a, c.r + w * t.r, c.g + w * t.g, c.b + w * t.b};
        }
    return colorOf(c);
}

// A quad whose coordinates run from -0.5 to 1.5 over an 8 x 8 target: one pixel per texel, the
// texture twice across with a half-texture margin outside it on each side.
TEST_F(SamplersTest, AddressAndFilterModesOnAFourByFourTexture) {
    struct Case {
        DWORD u, v, filter;
    };
    const Case cases[] = {
        {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTEXF_POINT},
        {D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR, D3DTEXF_POINT},
        {D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTEXF_POINT},
        {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTEXF_POINT},
        {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTEXF_LINEAR},
        {D3DTADDRESS_MIRROR, D3DTADDRESS_WRAP, D3DTEXF_LINEAR},
        {D3DTADDRESS_CLAMP, D3DTADDRESS_MIRROR, D3DTEXF_LINEAR},
        {D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR},
    };
    plainStates();
    IDirect3DTexture9* grid = filledTexture(D3DFMT_A8R8G8B8, 4, 4, gridTexel);
    ASSERT_EQ(device->SetTexture(0, grid), D3D_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "address " << c.u << " " << c.v << " filter " << c.filter);
        ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.u), D3D_OK);
        ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSV, c.v), D3D_OK);
        ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter), D3D_OK);
        // At one texel per pixel the draw is on the border between minifying and magnifying, so
        // both filters are set alike.
        ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter), D3D_OK);
        IDirect3DSurface9* out = target(8, 8, 0);
        ASSERT_EQ(draw(viewportQuad(0xFFFFFFFF, -0.5f, -0.5f, 1.5f, 1.5f)), D3D_OK);
        const std::vector<D3DCOLOR> pixels = read(out);
        for (UINT y = 0; y < 8; ++y)
            for (UINT x = 0; x < 8; ++x) {
                // Pixel centres fall on texel centres: pixel 0 has u = -0.375, the middle of texel
                // -2. The linear weights there are 1 and 0, so both filters expect the same
                // colour.
                D3DCOLOR expected = sample(-0.5f + (x + 0.5f) / 4, -0.5f + (y + 0.5f) / 4, c.u, c.v, c.filter);
                EXPECT_TRUE(near(pixels[8 * y + x], expected))
                    << x << ", " << y << ": " << std::hex << pixels[8 * y + x] << " for " << expected;
            }
    }
}

// A 4 x 4 texture shown on one pixel is four times minified: level 2 of its chain.
TEST_F(SamplersTest, MipFilterAndLevelOfDetailBias) {
    const D3DCOLOR levelColors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    struct Case {
        const char* name;
        DWORD minFilter, mipFilter;
        float bias;
        D3DCOLOR expected;
    };
    const Case cases[] = {
        {"no mip filter: the largest level", D3DTEXF_POINT, D3DTEXF_NONE, 0, levelColors[0]},
        {"linear mip filter: the level of the footprint", D3DTEXF_POINT, D3DTEXF_LINEAR, 0, levelColors[2]},
        {"a bias of -1: one level larger", D3DTEXF_POINT, D3DTEXF_LINEAR, -1, levelColors[1]},
        {"anisotropic on a square footprint", D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, 0, levelColors[2]},
    };
    plainStates();
    IDirect3DTexture9* chain = filledTexture(
        D3DFMT_A8R8G8B8, 4, 4, [&](UINT, UINT, UINT level) { return levelColors[level]; }, 0);
    ASSERT_EQ(chain->GetLevelCount(), 3u);
    ASSERT_EQ(device->SetTexture(0, chain), D3D_OK);
    // Set once for all cases, as only the last one filters anisotropically. Its footprint is 4
    // texels both ways, so the level stays log2(4) = 2.
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 4), D3D_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, c.minFilter), D3D_OK);
        ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mipFilter), D3D_OK);
        // The state carries the bits of a float in a DWORD: -1 goes in as 0xBF800000, not as a
        // converted integer.
        ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, std::bit_cast<DWORD>(c.bias)), D3D_OK);
        IDirect3DSurface9* out = target(1, 1, 0);
        ASSERT_EQ(draw(viewportQuad(0xFFFFFFFF)), D3D_OK);
        EXPECT_TRUE(near(read(out)[0], c.expected)) << std::hex << read(out)[0];
    }
}

} // namespace
} // namespace host::test
