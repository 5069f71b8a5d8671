/*
 * Runs GLSL pixel shaders through the device, from creation to the pixels they produce, and checks
 * how code that fails to compile is reported. Source text goes in through shaderOf, the shader is
 * bound along with its constants and textures, and a viewport quad is drawn and read back. The
 * creating thread decides when errors appear: on the device's thread creation itself fails, while
 * a shader made elsewhere is accepted and fails at its first draw.
 */
#include <string>
#include <thread>

#include "tests/host/d3d9/gl/gl_scene.h"

namespace host::test {
namespace {

using ProgramsTest = GlScene;

// Passes the source with its byte length and returns the new reference, which the caller must
// release, usually through keep(). The HRESULT is handed out only if asked for; on a refused
// shader the pointer returned is null.
IDirect3DPixelShader9* shaderOf(IDirect3DDevice9Ex* device, const std::string& code, HRESULT* result = nullptr) {
    IDirect3DPixelShader9* shader = nullptr;
    HRESULT r = device->CreatePixelShader(code.data(), static_cast<UINT>(code.size()), &shader);
    if (result) *result = r;
    return shader;
}

// The code is GLSL behind the prelude: constants, samplers, the diffuse colour and coordinates.
TEST_F(ProgramsTest, AGlslShaderWithConstants) {
    plainStates();
    IDirect3DTexture9* t = filledTexture(D3DFMT_A8R8G8B8, 1, 1, [](UINT, UINT, UINT) { return 0xFF808080; });
    IDirect3DPixelShader9* shader =
        keep(shaderOf(device, "void main() { result = c1 * texture(s2, tex0) + c7 * diffuse; }"));
    ASSERT_NE(shader, nullptr);
    // Registers run red, green, blue, alpha, unlike Rgba, which starts with alpha.
    const float constants[] = {0.5f, 0.25f, 1.0f, 1.0f};
    const float offset[] = {0.5f, 0.0f, 0.0f, 0.0f};
    // Writes c1; the final 1 counts registers of four floats. Using c1, c7 and s2 rather than
    // number 0 shows that the numbers in the code match the device's registers and stages.
    ASSERT_EQ(device->SetPixelShaderConstantF(1, constants, 1), D3D_OK);
    ASSERT_EQ(device->SetPixelShaderConstantF(7, offset, 1), D3D_OK);
    ASSERT_EQ(device->SetTexture(2, t), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(shader), D3D_OK);
    IDirect3DSurface9* out = target(2, 2, 0);
    ASSERT_EQ(draw(viewportQuad(0xFF400000)), D3D_OK);
    // Red 0.5 x 0.5 + 0.5 x 0.25, green 0.25 x 0.5, blue 0.5, alpha 1.
    const D3DCOLOR expected = colorOf({1.0f, 0.5f * 128 / 255 + 0.5f * 64 / 255, 0.25f * 128 / 255, 128.0f / 255});
    for (D3DCOLOR c : read(out)) EXPECT_TRUE(near(c, expected)) << std::hex << c << " for " << expected;
}

// Volumes sample as 3-D textures through v0..v7.
TEST_F(ProgramsTest, VolumesSampleInThreeDimensions) {
    plainStates();
    IDirect3DVolumeTexture9* staging = nullptr;
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volume), D3D_OK);
    keep(staging);
    keep(volume);
    d3d9::PixelStore& s = levelOf(staging, 0);
    // Slice 0 is blue and slice 1 red, and green holds x, so a pixel tells both the slice and the
    // column it was sampled from.
    for (UINT z = 0; z < 2; ++z)
        for (UINT y = 0; y < 2; ++y)
            for (UINT x = 0; x < 2; ++x)
                d3d9::writePixel(D3DFMT_A8R8G8B8, d3d9::channelsOf(0xFF000000 | (z ? 0xFF0000 : 0x0000FF) | x << 8),
                                 s.at(x, y, z));
    ASSERT_EQ(device->UpdateTexture(staging, volume), D3D_OK);
    // Depth 0.75 is the centre of the second of two slices, (1 + 0.5) / 2, so the result should be
    // red.
    IDirect3DPixelShader9* shader = keep(shaderOf(device, "void main() { result = texture(v3, vec3(tex0, 0.75)); }"));
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(device->SetTexture(3, volume), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(shader), D3D_OK);
    IDirect3DSurface9* out = target(2, 2, 0);
    ASSERT_EQ(draw(viewportQuad(0xFFFFFFFF)), D3D_OK);
    const std::vector<D3DCOLOR> got = read(out);
    EXPECT_EQ(got[0], 0xFFFF0000u);
    // Green differs from the first column by only 1, which near() would let through, so the
    // comparison is exact.
    EXPECT_EQ(got[1], 0xFFFF0100u);
}

TEST_F(ProgramsTest, CodeThatDoesNotCompileIsRefusedWithTheCompilersMessage) {
    ::testing::internal::CaptureStderr();
    // Starts as success, so the check below passes only if the refusal was written to it.
    HRESULT result = D3D_OK;
    EXPECT_EQ(shaderOf(device, "void main() { result = undeclaredThing; }", &result), nullptr);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, D3DERR_INVALIDCALL);
    EXPECT_NE(report.find("pixel shader did not compile"), std::string::npos) << report;
    EXPECT_NE(report.find("undeclaredThing"), std::string::npos) << report;
    // Vertices take the fixed function: there is no vertex shader to make.
    IDirect3DVertexShader9* vertex = nullptr;
    const char code[] = "void main() {}";
    ::testing::internal::CaptureStderr();
    // The report is captured to keep it out of the test's output, and its text is dropped; only
    // the result and the null pointer count.
    EXPECT_EQ(device->CreateVertexShader(code, sizeof code, &vertex), D3DERR_INVALIDCALL);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(vertex, nullptr);
}

// Shaders made on another thread compile at their first draw on the device's own.
TEST_F(ProgramsTest, ShadersMadeOnAnotherThreadCompileAtTheirFirstDraw) {
    plainStates();
    IDirect3DPixelShader9* good = nullptr;
    IDirect3DPixelShader9* bad = nullptr;
    // Both start as failures, so D3D_OK afterwards proves that the calls on the other thread ran
    // and succeeded.
    HRESULT goodResult = D3DERR_INVALIDCALL, badResult = D3DERR_INVALIDCALL;
    std::thread other([&] {
        good = shaderOf(device, "void main() { result = vec4(0.0, 1.0, 0.0, 1.0); }", &goodResult);
        // Undeclared name, yet creation is expected to succeed, because nothing is compiled on
        // this thread.
        bad = shaderOf(device, "void main() { result = nothing; }", &badResult);
    });
    // The thread writes to these locals by reference, so they may be read only after the join.
    // keep() waits until then too, as its list has no lock.
    other.join();
    keep(good);
    keep(bad);
    EXPECT_EQ(goodResult, D3D_OK);
    EXPECT_EQ(badResult, D3D_OK);
    IDirect3DSurface9* out = target(1, 1, 0);
    ASSERT_EQ(device->SetPixelShader(good), D3D_OK);
    ASSERT_EQ(draw(viewportQuad(0xFFFFFFFF)), D3D_OK);
    EXPECT_EQ(read(out)[0], 0xFF00FF00u);
    ASSERT_EQ(device->SetPixelShader(bad), D3D_OK);
    ::testing::internal::CaptureStderr();
    // draw() returns DrawPrimitive's own result, which is where the failed compile shows, with the
    // compiler's message on stderr.
    EXPECT_EQ(draw(viewportQuad(0xFFFFFFFF)), D3DERR_INVALIDCALL);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("nothing"), std::string::npos);
}

} // namespace
} // namespace host::test
