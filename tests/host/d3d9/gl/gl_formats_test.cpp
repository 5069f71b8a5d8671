#include "tests/host/d3d9/gl/gl_scene.h"

namespace host::test {
namespace {

using FormatsTest = GlScene;

// Each format's texels go up in its own byte order and come back through sampling as the
// null backend's codec reads them: X8R8G8B8, L8 and R5G6B5 opaque, L8 grey.
TEST_F(FormatsTest, UploadAndSamplingPerFormat) {
    // Channel values that tell red from blue, each byte from its neighbours, and alpha from both.
    const D3DCOLOR texels[4] = {0x80FF4020, 0x20103050, 0xFF00FF7F, 0x40C08000};
    struct Case {
        D3DFORMAT format;
        const char* name;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, "A8R8G8B8"}, {D3DFMT_X8R8G8B8, "X8R8G8B8"},         {D3DFMT_L8, "L8"},
        {D3DFMT_R5G6B5, "R5G6B5"},     {D3DFMT_A16B16G16R16, "A16B16G16R16"},
    };
    plainStates();
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* t = filledTexture(c.format, 2, 2, [&](UINT x, UINT y, UINT) { return texels[2 * y + x]; });
        IDirect3DSurface9* out = target(2, 2, 0);
        ASSERT_EQ(device->SetTexture(0, t), D3D_OK);
        ASSERT_EQ(draw(viewportQuad(0xFFFFFFFF)), D3D_OK);
        const std::vector<D3DCOLOR> pixels = read(out);
        for (UINT i = 0; i < 4; ++i) {
            // The texel as stored in the format, read back as the CPU reads it.
            uint8_t stored[8];
            d3d9::writePixel(c.format, d3d9::channelsOf(texels[i]), stored);
            d3d9::Channels e = d3d9::readPixel(c.format, stored);
            auto narrow = [](uint16_t v) { return static_cast<D3DCOLOR>((v * 255u + 0x7FFF) / 0xFFFF); };
            D3DCOLOR expected = narrow(e.a) << 24 | narrow(e.r) << 16 | narrow(e.g) << 8 | narrow(e.b);
            EXPECT_TRUE(near(pixels[i], expected)) << i << ": " << std::hex << pixels[i] << " for " << expected;
        }
    }
}

} // namespace
} // namespace host::test
