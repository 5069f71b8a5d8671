/*
 * Covers the Direct3D 9 interface that comes before a device: creating it, querying its adapters,
 * and creating devices from it with good and bad parameters. Tests of exact adapter facts use the
 * null backend, which supplies a default adapter and accepts replacements. The rules for refused
 * queries, refused devices and completed parameters run on every backend. Two error codes recur:
 * D3DERR_INVALIDCALL for arguments that break a rule, and D3DERR_NOTAVAILABLE for a device type,
 * format or SDK version that is not offered. Creation also writes back to the caller's parameters,
 * so the tests build a fresh set for each attempt.
 */
#include "host/d3d9/front/direct3d.h"

#include <functional>

#include "host/d3d9/d3d9_constants.h"
#include "tests/host/d3d9/device_fixture.h"

namespace host::test {
namespace {

using Direct3DTest = NullDeviceTest;
// Kept apart from the alias above, whose tests rely on the null backend's adapter data.
class Direct3DRules : public DeviceTest {};
D3D9_ON_EVERY_BACKEND(Direct3DRules);

TEST_F(Direct3DTest, TheDefaultAdapter) {
    ASSERT_EQ(direct3d->GetAdapterCount(), 1u);
    D3DCAPS9 caps{};
    ASSERT_EQ(direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    // The macro puts 0xFFFF in the upper half, the major version in bits 8 to 15 and the minor
    // below, so version 3.0 is 0xFFFF0300. Checking the number as well guards the macro itself.
    EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0300u);
    // Compared as a whole and not masked, so an extra capability bit would also fail the test.
    EXPECT_EQ(caps.RasterCaps, D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_MIPMAPLODBIAS);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_GE(caps.MaxAnisotropy, 4u);
    D3DADAPTER_IDENTIFIER9 identifier{};
    ASSERT_EQ(direct3d->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
    EXPECT_STREQ(identifier.Description, d3d9::nullAdapterDescription);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(direct3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(mode.RefreshRate, 60u);
    EXPECT_EQ(direct3d->GetAdapterMonitor(0), d3d9::nullMonitor);
    // The display mode just read supplies the adapter format, so the query asks about the format
    // the desktop is actually using.
    EXPECT_EQ(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_L8), D3D_OK);
    EXPECT_EQ(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16),
              D3D_OK);
}

TEST_F(Direct3DTest, TestsSetAdapters) {
    // Both adapters start as copies of the default and just the second is altered, so values that
    // differ from the default can have come from entry 1 alone.
    d3d9::NullAdapter first = d3d9::defaultNullAdapter(), second = d3d9::defaultNullAdapter();
    second.facts.identifier.VendorId = 0x8086;
    second.facts.caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    second.facts.caps.DevCaps = 0;
    second.facts.monitor = 0x20002;
    second.facts.displayMode = {1280, 1024, 75, D3DFMT_X8R8G8B8};
    second.formats.clear();
    // The new list replaces the previous one, and an adapter's ordinal is its position in it.
    null->setAdapters({first, second});
    ASSERT_EQ(direct3d->GetAdapterCount(), 2u);
    D3DCAPS9 caps{};
    ASSERT_EQ(direct3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The test does not set the ordinal in the second adapter's caps, yet the answer has to carry
    // the number that was asked for.
    EXPECT_EQ(caps.AdapterOrdinal, 1u);
    EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0200u);
    EXPECT_EQ(caps.DevCaps, 0u);
    D3DADAPTER_IDENTIFIER9 identifier{};
    ASSERT_EQ(direct3d->GetAdapterIdentifier(1, 0, &identifier), D3D_OK);
    EXPECT_EQ(identifier.VendorId, 0x8086u);
    EXPECT_EQ(direct3d->GetAdapterMonitor(1), 0x20002u);
    // GetAdapterMonitor returns a handle and not a result code, so an ordinal past the end is
    // answered with 0.
    EXPECT_EQ(direct3d->GetAdapterMonitor(2), 0u);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(direct3d->GetAdapterDisplayMode(1, &mode), D3D_OK);
    EXPECT_EQ(mode.RefreshRate, 75u);
    // L8 is offered by the default adapter, but the second one's format list was emptied, which
    // turns the same question into a refusal.
    EXPECT_EQ(direct3d->CheckDeviceFormat(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_L8),
              D3DERR_NOTAVAILABLE);
}

// Adapter 1 is the first ordinal past the end when there is a single adapter. An ordinal out of
// range is an invalid call, while the reference device on adapter 0 is a valid question whose
// answer is that it is not available.
TEST_P(Direct3DRules, RefusedQueries) {
    D3DCAPS9 caps;
    D3DADAPTER_IDENTIFIER9 identifier;
    D3DDISPLAYMODE mode;
    struct Case {
        const char* call;
        std::function<HRESULT()> run;
        HRESULT result;
    };
    const Case cases[] = {
        {"GetDeviceCaps of adapter 1", [&] { return direct3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps); },
         D3DERR_INVALIDCALL},
        {"GetDeviceCaps of the reference device", [&] { return direct3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps); },
         D3DERR_NOTAVAILABLE},
        {"GetDeviceCaps without a record", [&] { return direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr); },
         D3DERR_INVALIDCALL},
        {"GetAdapterIdentifier with flags", [&] { return direct3d->GetAdapterIdentifier(0, 2, &identifier); },
         D3DERR_INVALIDCALL},
        {"GetAdapterIdentifier of adapter 1", [&] { return direct3d->GetAdapterIdentifier(1, 0, &identifier); },
         D3DERR_INVALIDCALL},
        {"GetAdapterDisplayMode of adapter 1", [&] { return direct3d->GetAdapterDisplayMode(1, &mode); },
         D3DERR_INVALIDCALL},
        {"CheckDeviceFormat of adapter 1",
         [&] { return direct3d->CheckDeviceFormat(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, 21); },
         D3DERR_INVALIDCALL},
        {"CheckDeviceFormat of the reference device",
         [&] { return direct3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, 21); },
         D3DERR_NOTAVAILABLE},
        {"CheckDeviceFormat of an L8 render target",
         [&] {
             // TheDefaultAdapter finds L8 available as a plain texture format, so what fails here
             // is its use as a render target.
             return direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                                D3DRTYPE_TEXTURE, D3DFMT_L8);
         },
         D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.result) << c.call;
}

TEST_P(Direct3DRules, RefusedDevices) {
    IDirect3DDevice9Ex* made = nullptr;
    // Builds a deferred CreateDeviceEx call. Its defaults describe a creation that should succeed,
    // and a case either changes the presentation parameters through the callback or replaces one
    // of the other arguments.
    auto create = [&](std::function<void(D3DPRESENT_PARAMETERS&)> change, UINT adapter = 0,
                      D3DDEVTYPE type = D3DDEVTYPE_HAL, DWORD behaviour = deviceBehaviour, HWND focus = deviceWindow,
                      D3DDISPLAYMODEEX* mode = nullptr) {
        return [=, &made, this] {
            // The parameters are made anew on each run because CreateDeviceEx may write to them,
            // and one case must not inherit the values of another.
            D3DPRESENT_PARAMETERS p = windowedParameters();
            change(p);
            return direct3d->CreateDeviceEx(adapter, type, focus, behaviour, &p, mode, &made);
        };
    };
    auto same = [](D3DPRESENT_PARAMETERS&) {};
    D3DCAPS9 caps{};
    ASSERT_EQ(direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The size matches the fixture's 64 x 32 back buffer and the structure is filled in
    // completely, so the windowed case is refused for having a mode at all and not for a malformed
    // one.
    D3DDISPLAYMODEEX mode{sizeof mode, 64, 32, 60, D3DFMT_X8R8G8B8, D3DSCANLINEORDERING_PROGRESSIVE};
    struct Case {
        const char* call;
        std::function<HRESULT()> run;
        HRESULT result;
    };
    // Vertex processing must name one kind: neither leaves the choice open, and software together
    // with hardware is contradictory. Without a device window the focus window stands in, so the
    // case with no window at all clears both.
    const Case cases[] = {
        {"adapter 1", create(same, 1), D3DERR_INVALIDCALL},
        {"the reference device", create(same, 0, D3DDEVTYPE_REF), D3DERR_NOTAVAILABLE},
        {"no vertex processing", create(same, 0, D3DDEVTYPE_HAL, D3DCREATE_MULTITHREADED), D3DERR_INVALIDCALL},
        {"two kinds of vertex processing",
         create(same, 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING),
         D3DERR_INVALIDCALL},
        {"a pure device", create(same, 0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING | 0x10),
         D3DERR_INVALIDCALL},
        {"a windowed device with a mode", create(same, 0, D3DDEVTYPE_HAL, deviceBehaviour, deviceWindow, &mode),
         D3DERR_INVALIDCALL},
        {"full screen without a focus window",
         create([](auto& p) { p.Windowed = FALSE; }, 0, D3DDEVTYPE_HAL, deviceBehaviour, 0), D3DERR_INVALIDCALL},
        {"no window at all", create([](auto& p) { p.hDeviceWindow = 0; }, 0, D3DDEVTYPE_HAL, deviceBehaviour, 0),
         D3DERR_INVALIDCALL},
        {"multisampling", create([](auto& p) { p.MultiSampleType = 4; }), D3DERR_INVALIDCALL},
        {"a depth surface", create([](auto& p) { p.EnableAutoDepthStencil = TRUE; }), D3DERR_INVALIDCALL},
        {"a lockable back buffer", create([](auto& p) { p.Flags = 1; }), D3DERR_INVALIDCALL},
        {"the FLIP swap effect", create([](auto& p) { p.SwapEffect = D3DSWAPEFFECT_FLIP; }), D3DERR_INVALIDCALL},
        {"interval TWO", create([](auto& p) { p.PresentationInterval = D3DPRESENT_INTERVAL_TWO; }), D3DERR_INVALIDCALL},
        {"31 back buffers", create([](auto& p) {
             // A copying chain is limited to one back buffer, so the effect is switched to discard
             // first. That way the count of 31 is refused for its own size.
             p.SwapEffect = D3DSWAPEFFECT_DISCARD;
             p.BackBufferCount = 31;
         }),
         D3DERR_INVALIDCALL},
        {"a copying chain of two", create([](auto& p) { p.BackBufferCount = 2; }), D3DERR_INVALIDCALL},
        {"a windowed refresh rate", create([](auto& p) { p.FullScreen_RefreshRateInHz = 60; }), D3DERR_INVALIDCALL},
        {"R5G6B5 back buffers", create([](auto& p) { p.BackBufferFormat = D3DFMT_R5G6B5; }), D3DERR_INVALIDCALL},
        {"full screen of an unknown format", create([](auto& p) {
             // An unknown format is resolved from the display for a windowed device, but full
             // screen has to name one.
             p.Windowed = FALSE;
             p.BackBufferFormat = D3DFMT_UNKNOWN;
         }),
         D3DERR_INVALIDCALL},
        {"back buffers past the limit", create([&](auto& p) { p.BackBufferWidth = caps.MaxTextureWidth + 1; }),
         D3DERR_INVALIDCALL},
        {"a window without a size", create([](auto& p) { p.BackBufferWidth = 0; }), D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // Starting from a non-null pointer shows that each refused creation writes null to it.
        made = reinterpret_cast<IDirect3DDevice9Ex*>(1);
        EXPECT_EQ(c.run(), c.result) << c.call;
        EXPECT_EQ(made, nullptr) << c.call;
    }
    if (null) {
        // The single device is the fixture's own, so none of the refused attempts got as far as
        // making one in the backend.
        EXPECT_EQ(null->devices().size(), 1u);
    }
}

// Fields left at zero or unknown are filled in by creation: the device window from the focus
// window 0x5002, the back buffer count as 1, and the format as X8R8G8B8. The caller's structure
// receives the values, and the backend's record shows the resolved format too.
TEST_P(Direct3DRules, CreationCompletesTheParameters) {
    D3DPRESENT_PARAMETERS p = windowedParameters(16, 16);
    p.hDeviceWindow = 0;
    p.BackBufferCount = 0;
    p.BackBufferFormat = D3DFMT_UNKNOWN;
    IDirect3DDevice9Ex* made = nullptr;
    ASSERT_EQ(direct3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, 0x5002, deviceBehaviour, &p, nullptr, &made), D3D_OK);
    EXPECT_EQ(p.hDeviceWindow, 0x5002u);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    // The record is fetched before the device is released, so that its ended flag can be read
    // afterwards.
    auto madeLog = null ? null->lastDevice() : nullptr;
    if (madeLog) {
        EXPECT_EQ(madeLog->focusWindow, 0x5002u);
        EXPECT_EQ(madeLog->behaviorFlags, deviceBehaviour);
        EXPECT_EQ(madeLog->parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
    }
    EXPECT_EQ(made->Release(), 0u);
    if (madeLog) {
        EXPECT_TRUE(madeLog->ended);
    }

    // Exclusive full screen: discard, a refresh rate, the back-buffer count as given.
    p = windowedParameters(1920, 1080, D3DSWAPEFFECT_DISCARD);
    p.Windowed = FALSE;
    // Full screen permits the refresh rate that RefusedDevices shows to be an error for a windowed
    // device.
    p.FullScreen_RefreshRateInHz = 60;
    p.BackBufferCount = 2;
    ASSERT_EQ(direct3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, deviceWindow, deviceBehaviour, &p, nullptr, &made), D3D_OK);
    if (null) {
        EXPECT_EQ(null->lastDevice()->parameters.Windowed, FALSE);
    }
    IDirect3DSurface9* second = nullptr;
    // Index 1 is the second buffer, which exists because the discard effect keeps the requested
    // count of two.
    EXPECT_EQ(made->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &second), D3D_OK);
    // The surface is released ahead of the device, whose own release is then expected to bring the
    // count to zero.
    second->Release();
    EXPECT_EQ(made->Release(), 0u);
}

TEST(Direct3DCreate, VersionsAndResults) {
    // There is no fixture here, so the test installs a backend itself before creating the
    // interface.
    setD3D9Backend(std::make_shared<d3d9::NullBackend>());
    IDirect3D9Ex* direct3d = reinterpret_cast<IDirect3D9Ex*>(1);
    // An SDK version that is not recognised gives D3DERR_NOTAVAILABLE and clears the result, while
    // a missing result pointer is an invalid call even with the right version.
    EXPECT_EQ(Direct3DCreate9Ex(31, &direct3d), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(direct3d, nullptr);
    EXPECT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, nullptr), D3DERR_INVALIDCALL);
    // The debug bit may be combined with the version number and does not make it unrecognised.
    ASSERT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION | D3D_SDK_DEBUG_BIT, &direct3d), D3D_OK);
    // Creation hands out one reference, so AddRef makes two, and two releases bring the count to
    // zero and leave no object in the live list.
    EXPECT_EQ(direct3d->AddRef(), 2u);
    EXPECT_EQ(direct3d->Release(), 1u);
    EXPECT_EQ(direct3d->Release(), 0u);
    EXPECT_TRUE(liveD3D9Objects().empty());
}

} // namespace
} // namespace host::test
