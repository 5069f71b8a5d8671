#include <thread>

#include "host/d3d9/d3d9_constants.h"
#include "tests/host/d3d9/gl/gl_scene.h"

namespace host::test {
namespace {

using GlDeviceRules = GlScene;

// Other threads touch CPU memory only: their uploads wait for the device's thread, and what
// needs GL there is refused.
TEST_F(GlDeviceRules, UploadsFromAnotherThreadWaitForTheDevicesThread) {
    plainStates();
    IDirect3DTexture9* shown = filledTexture(D3DFMT_A8R8G8B8, 2, 2, [](UINT, UINT, UINT) { return 0xFF000000; });
    IDirect3DSurface9* out = target(2, 2, 0);
    ASSERT_EQ(device->SetTexture(0, shown), D3D_OK);
    ASSERT_EQ(draw(viewportQuad(0xFFFFFFFF)), D3D_OK);
    IDirect3DTexture9* fresh = keep(texture(2, 2, D3DPOOL_DEFAULT));
    HRESULT updated = D3DERR_INVALIDCALL, cleared = D3D_OK, presented = D3D_OK;
    windows->addWindow(deviceWindow, 8, 8, 0);
    ::testing::internal::CaptureStderr();
    std::thread decoder([&] {
        IDirect3DTexture9* staging = texture(2, 2, D3DPOOL_SYSTEMMEM);
        D3DLOCKED_RECT rect;
        ASSERT_EQ(staging->LockRect(0, &rect, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) static_cast<uint32_t*>(rect.pBits)[y * rect.Pitch / 4 + x] = 0xFF20C040;
        ASSERT_EQ(staging->UnlockRect(0), D3D_OK);
        updated = device->UpdateTexture(staging, shown);
        shown->PreLoad();
        fresh->PreLoad();
        cleared = device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
        presented = device->PresentEx(nullptr, nullptr, 0, nullptr, 0);
        staging->Release();
    });
    decoder.join();
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find(std::string("Clear") + d3d9::glOtherThreadReport), std::string::npos) << report;
    EXPECT_EQ(updated, D3D_OK);
    EXPECT_EQ(cleared, D3DERR_INVALIDCALL);
    EXPECT_EQ(presented, D3DERR_INVALIDCALL);
    EXPECT_EQ(levelOf(fresh, 0).backendData, nullptr) << "no GL object was made on the other thread";
    fresh->PreLoad();
    EXPECT_NE(levelOf(fresh, 0).backendData, nullptr);
    // The draw finds the newer bytes and uploads them.
    ASSERT_EQ(draw(viewportQuad(0xFFFFFFFF)), D3D_OK);
    for (D3DCOLOR c : read(out)) EXPECT_EQ(c, 0xFF20C040u);
}

// A texture released on another thread leaves its GL objects to the device's thread.
TEST_F(GlDeviceRules, TexturesReleasedOnAnotherThread) {
    plainStates();
    IDirect3DSurface9* out = target(2, 2, 0);
    for (int round = 0; round < 3; ++round) {
        IDirect3DTexture9* t = texture(2, 2, D3DPOOL_DEFAULT);
        ASSERT_EQ(device->SetTexture(0, t), D3D_OK);
        ASSERT_EQ(draw(viewportQuad(0xFFFFFFFF)), D3D_OK);
        ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
        std::thread([t] { t->Release(); }).join();
    }
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1, 0), D3D_OK);
    EXPECT_EQ(read(out)[0], 0xFF123456u);
}

TEST_F(GlDeviceRules, StretchRectConvertsAndFilters) {
    // An X8R8G8B8 target holds whatever alpha was cleared into it; copied into alpha that counts,
    // it is opaque.
    IDirect3DSurface9* x8 = target(2, 2, 0x00FF0000, D3DFMT_X8R8G8B8);
    IDirect3DSurface9* a8 = target(2, 2, 0);
    ASSERT_EQ(device->StretchRect(x8, nullptr, a8, nullptr, D3DTEXF_NONE), D3D_OK);
    for (D3DCOLOR c : read(a8)) EXPECT_EQ(c, 0xFFFF0000u);
    // Two columns, black and white, four times wider: point copies, linear blends between them.
    IDirect3DSurface9* pair = target(2, 1, 0xFF000000);
    const D3DRECT right{1, 0, 2, 1};
    ASSERT_EQ(device->Clear(1, &right, D3DCLEAR_TARGET, 0xFFFFFFFF, 1, 0), D3D_OK);
    IDirect3DSurface9* wide = target(8, 1, 0);
    ASSERT_EQ(device->StretchRect(pair, nullptr, wide, nullptr, D3DTEXF_POINT), D3D_OK);
    const std::vector<D3DCOLOR> point = read(wide);
    EXPECT_EQ(point, (std::vector<D3DCOLOR>{0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF,
                                            0xFFFFFFFF, 0xFFFFFFFF}));
    ASSERT_EQ(device->StretchRect(pair, nullptr, wide, nullptr, D3DTEXF_LINEAR), D3D_OK);
    const std::vector<D3DCOLOR> linear = read(wide);
    EXPECT_EQ(linear[0], 0xFF000000u);
    // Centres 3.5 and 4.5 of 8 fall 0.375 and 0.625 of the way from the black texel to the white.
    EXPECT_TRUE(near(linear[3], 0xFF606060, 3)) << std::hex << linear[3];
    EXPECT_TRUE(near(linear[4], 0xFF9F9F9F, 3)) << std::hex << linear[4];
    EXPECT_EQ(linear[7], 0xFFFFFFFFu);
    // Luminance does not convert to colour.
    IDirect3DSurface9* grey = keep(plainSurface(2, 2, D3DPOOL_DEFAULT, D3DFMT_L8));
    EXPECT_EQ(device->StretchRect(grey, nullptr, a8, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
}

// What was drawn into a target stays when the front writes into it or samples all its levels.
TEST_F(GlDeviceRules, DrawnPixelsSurviveUpdatesAndSampling) {
    plainStates();
    IDirect3DTexture9* chain = keep(texture(4, 4, D3DPOOL_DEFAULT, D3DFMT_A8R8G8B8, 2, D3DUSAGE_RENDERTARGET));
    IDirect3DSurface9* top = keep(levelSurface(chain, 0));
    IDirect3DSurface9* second = keep(levelSurface(chain, 1));
    ASSERT_EQ(device->SetRenderTarget(0, top), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, second), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0), D3D_OK);
    // One dirty pixel of a system-memory copy goes over the drawn top level.
    IDirect3DTexture9* staging = keep(texture(4, 4, D3DPOOL_SYSTEMMEM, D3DFMT_A8R8G8B8, 2));
    ASSERT_EQ(device->UpdateTexture(staging, chain), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, top), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0), D3D_OK);
    D3DLOCKED_RECT rect;
    const RECT corner{0, 0, 1, 1};
    ASSERT_EQ(staging->LockRect(0, &rect, &corner, 0), D3D_OK);
    *static_cast<uint32_t*>(rect.pBits) = 0xFF0000FF;
    ASSERT_EQ(staging->UnlockRect(0), D3D_OK);
    ASSERT_EQ(device->UpdateTexture(staging, chain), D3D_OK);
    const std::vector<D3DCOLOR> topPixels = read(top);
    EXPECT_EQ(topPixels[0], 0xFF0000FFu);
    EXPECT_EQ(topPixels[5], 0xFFFF0000u);
    // Level 1, drawn as a surface of its own, is sampled as a level of the whole chain.
    ASSERT_EQ(device->SetRenderTarget(0, second), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0), D3D_OK);
    IDirect3DSurface9* out = target(1, 1, 0);
    ASSERT_EQ(device->SetTexture(0, chain), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(draw(viewportQuad(0xFFFFFFFF, 0.5f, 0.5f, 1, 1)), D3D_OK);
    EXPECT_EQ(read(out)[0], 0xFF00FF00u);
}

// A copy into part of a texture uploads that part over what GL holds; a texture whose GL copy
// missed more than the last copy uploads all of it.
TEST_F(GlDeviceRules, CopiesIntoPartOfATextureReachTheDrawnTexture) {
    plainStates();
    IDirect3DTexture9* shown = filledTexture(D3DFMT_A8R8G8B8, 4, 4, [](UINT, UINT, UINT) { return 0xFF000000; });
    IDirect3DSurface9* out = target(4, 4, 0);
    ASSERT_EQ(device->SetTexture(0, shown), D3D_OK);
    ASSERT_EQ(draw(viewportQuad(0xFFFFFFFF)), D3D_OK);
    IDirect3DTexture9* staging = keep(texture(4, 4, D3DPOOL_SYSTEMMEM));
    // Colours the rectangle of the staging copy and copies it into the shown texture.
    const auto copy = [&](const RECT& rect, D3DCOLOR colour) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(staging->LockRect(0, &locked, &rect, 0), D3D_OK);
        for (LONG y = 0; y < rect.bottom - rect.top; ++y)
            for (LONG x = 0; x < rect.right - rect.left; ++x)
                static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = colour;
        ASSERT_EQ(staging->UnlockRect(0), D3D_OK);
        ASSERT_EQ(device->UpdateTexture(staging, shown), D3D_OK);
    };
    // Pixel (x, y) of the drawn target.
    const auto drawn = [&](UINT x, UINT y) {
        EXPECT_EQ(draw(viewportQuad(0xFFFFFFFF)), D3D_OK);
        return read(out)[y * 4 + x];
    };
    // A new texture is dirty all over: its first copy is the whole of it.
    copy({0, 0, 4, 4}, 0xFF000000);
    EXPECT_EQ(drawn(0, 0), 0xFF000000u);
    copy({1, 1, 3, 2}, 0xFF20C040);
    EXPECT_EQ(drawn(1, 1), 0xFF20C040u);
    EXPECT_EQ(drawn(2, 1), 0xFF20C040u);
    EXPECT_EQ(drawn(0, 0), 0xFF000000u);
    EXPECT_EQ(drawn(3, 3), 0xFF000000u);
    // Two copies before the next draw: both arrive.
    copy({0, 0, 1, 1}, 0xFFFF0000);
    copy({3, 3, 4, 4}, 0xFF0000FF);
    EXPECT_EQ(drawn(0, 0), 0xFFFF0000u);
    EXPECT_EQ(drawn(3, 3), 0xFF0000FFu);
    EXPECT_EQ(drawn(1, 1), 0xFF20C040u);
    EXPECT_EQ(drawn(0, 3), 0xFF000000u);
}

} // namespace
} // namespace host::test
