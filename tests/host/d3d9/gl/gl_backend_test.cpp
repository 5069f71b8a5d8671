/*
 * Tests what the GL backend reports about the machine through the Direct3D interface:
 * capabilities, vendor id, adapters and display modes. Each test that needs an interface installs
 * its own backend, creates the Direct3D object on it and ends by expecting the last Release to
 * answer 0. Window systems are swapped in to run without windows or to act as a machine where no
 * GL context can be made.
 */
#include "host/d3d9/gl/gl_backend.h"

#include <gtest/gtest.h>

#include "host/d3d9/d3d9.h"
#include "host/d3d9/gl/windows/headless_windows.h"
#include "host/winsys/monitors.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

// A window system that cannot make a context, as a machine without GL 3.3.
class NoContexts : public d3d9::GlWindowSystem {
public:
    std::unique_ptr<d3d9::GlContext> createContext(HWND) override { return nullptr; }
    std::shared_ptr<d3d9::WindowPresenter> presenter(HWND) override { return nullptr; }
};

// The backend is installed first, so that the object is created on top of it. The caller owns the
// one reference and must release it.
IDirect3D9Ex* direct3dOn(std::shared_ptr<d3d9::Backend> backend) {
    setD3D9Backend(std::move(backend));
    IDirect3D9Ex* direct3d = nullptr;
    EXPECT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &direct3d), D3D_OK);
    return direct3d;
}

TEST(GlBackend, CapabilitiesComeFromGl) {
    IDirect3D9Ex* direct3d = direct3dOn(std::make_shared<d3d9::GlBackend>());
    D3DCAPS9 caps{};
    // Where no 3.3 core context can be made, this fails rather than skips.
    ASSERT_EQ(direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    // Pixel shaders are reported at 3.0 but vertex shaders not at all.
    EXPECT_EQ(caps.VertexShaderVersion, 0u);
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(caps.MaxTextureHeight, caps.MaxTextureWidth);
    EXPECT_GE(caps.MaxVolumeExtent, 256u);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS);
    // The anisotropy flag and the maximum must agree: the flag is set exactly when more than 1 is
    // offered.
    EXPECT_EQ((caps.RasterCaps & D3DPRASTERCAPS_ANISOTROPY) != 0, caps.MaxAnisotropy > 1);
    D3DADAPTER_IDENTIFIER9 identifier{};
    ASSERT_EQ(direct3d->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
    EXPECT_NE(std::string(identifier.Description), "");
    for (D3DFORMAT f : {D3DFMT_L8, D3DFMT_A16B16G16R16})
        EXPECT_EQ(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f), D3D_OK) << f;
    // R5G6B5 is asked for here as a render target, a use that must be refused.
    EXPECT_EQ(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                          D3DFMT_R5G6B5),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(direct3d->Release(), 0u);
}

TEST(GlBackend, VendorIdsFromGlVendorAndTheTestOverride) {
    struct Case {
        const char* glVendor;
        DWORD id;
    };
    // Several spellings lead to the same id, and a vendor string that is not recognised, or is
    // empty, gives 0.
    const Case cases[] = {
        {"Intel", 0x8086},
        {"Intel Open Source Technology Center", 0x8086},
        {"NVIDIA Corporation", 0x10DE},
        {"AMD", 0x1002},
        {"ATI Technologies Inc.", 0x1002},
        {"Advanced Micro Devices, Inc.", 0x1002},
        {"Mesa/X.org", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(d3d9::vendorIdOf(c.glVendor), c.id) << c.glVendor;
    d3d9::GlBackendOptions intel;
    // The id set in the options is what the adapter must report, whatever GL names as its vendor.
    intel.vendorId = 0x8086;
    IDirect3D9Ex* direct3d =
        direct3dOn(std::make_shared<d3d9::GlBackend>(std::make_shared<d3d9::HeadlessWindows>(), intel));
    D3DADAPTER_IDENTIFIER9 identifier{};
    ASSERT_EQ(direct3d->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
    EXPECT_EQ(identifier.VendorId, 0x8086u);
    EXPECT_EQ(direct3d->Release(), 0u);
}

// One adapter per monitor of the window system, showing its mode.
TEST(GlBackend, AdaptersFollowTheMonitors) {
    zt::test::ScopedDisplayFacts restore;
    DisplayInfo left, right;
    // The monitor starts at x = 1920, so its width is 3200 - 1920 = 1280, as the mode below must
    // show.
    right.bounds = {1920, 0, 3200, 1024};
    right.primary = false;
    right.refreshRate = 75;
    // A depth of 16 bits is what makes this adapter's mode R5G6B5, while the other adapter, left
    // at its defaults, shows X8R8G8B8.
    right.bitsPerPixel = 16;
    zt::test::nullDriver().setDisplays({left, right});
    IDirect3D9Ex* direct3d = direct3dOn(std::make_shared<d3d9::GlBackend>());
    ASSERT_EQ(direct3d->GetAdapterCount(), 2u);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(direct3d->GetAdapterDisplayMode(1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1280u);
    EXPECT_EQ(mode.Height, 1024u);
    EXPECT_EQ(mode.RefreshRate, 75u);
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
    ASSERT_EQ(direct3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_NE(direct3d->GetAdapterMonitor(0), direct3d->GetAdapterMonitor(1));
    MONITORINFO info{};
    // GetMonitorInfo requires the size to be filled in before the call.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(direct3d->GetAdapterMonitor(1), &info));
    // The handle leads back to the bounds set above, so adapter 1 really is the second monitor.
    EXPECT_EQ(info.rcMonitor, right.bounds);
    EXPECT_EQ(direct3d->Release(), 0u);
}

TEST(GlBackend, WithoutAContextThereIsNoHardwareRasterisation) {
    IDirect3D9Ex* direct3d = direct3dOn(std::make_shared<d3d9::GlBackend>(std::make_shared<NoContexts>()));
    D3DCAPS9 caps{};
    // The query itself still succeeds; the missing context shows in the values, with no
    // rasterisation flag and no pixel shader version.
    ASSERT_EQ(direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION);
    EXPECT_EQ(caps.PixelShaderVersion, 0u);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = p.BackBufferHeight = 16;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = TRUE;
    // Starts as a non-null value so that the check below proves the failed call cleared it.
    IDirect3DDevice9Ex* device = reinterpret_cast<IDirect3DDevice9Ex*>(1);
    // Even a 16 x 16 back buffer is refused, since the adapter reports no texture size it could
    // fit in.
    EXPECT_EQ(
        direct3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, 0x5001, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, nullptr, &device),
        D3DERR_INVALIDCALL)
        << "no texture fits an adapter of no texture size";
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(direct3d->Release(), 0u);
}

} // namespace
} // namespace host::test
