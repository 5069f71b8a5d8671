/*
 * Checks the life of a Direct3D 9 device: presenting, swap chains, resets, lost states and
 * injected failures. Tests that read recorded presents, resets or swap chains use the null
 * backend's log, and those that also run on other backends look at the log when there is one and
 * otherwise rely on results and pixels. The null backend can be scripted with a device state or a
 * queue of present results, whereas failNextD3D9Call arms a fault for a coming call on whichever
 * backend is in use. Both must be set up before the call they are meant to affect.
 */
#include "host/d3d9/front/device.h"

#include <functional>

#include "host/winsys/windows.h"
#include "tests/host/d3d9/device_fixture.h"

namespace host::test {
namespace {

using PresentTest = NullDeviceTest;
// Tests in this suite cannot assume the null backend, so they test the null and log pointers
// before using them.
class DeviceRules : public DeviceTest {};
D3D9_ON_EVERY_BACKEND(DeviceRules);

// The colour of the first pixel of the device's back buffer.
uint32_t backBufferColor(IDirect3DDevice9Ex* device) {
    IDirect3DSurface9* back = nullptr;
    // GetBackBuffer hands out a reference, which is given back once the pixel is read. Otherwise a
    // caller that later expects the device's count to reach zero would fail.
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    uint32_t color = pixel32(pixelsOf(back), 0, 0);
    back->Release();
    return color;
}

TEST_F(PresentTest, PresentRecordsRectanglesAndTheBufferShown) {
    const RECT source{0, 0, 32, 16}, dest{10, 10, 42, 26};
    ASSERT_EQ(device->PresentEx(&source, &dest, 0, nullptr, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, 0x7007, nullptr), D3D_OK);
    ASSERT_EQ(log->presents.size(), 2u);
    // The reference into the list is taken after both presents have been recorded, as a growing
    // vector may move its elements.
    const d3d9::PresentRecord& first = log->presents[0];
    EXPECT_EQ(first.sourceRect, source);
    EXPECT_EQ(first.destRect, dest);
    // Passing window 0 selects the device's own window, while the second present names a window
    // that overrides it.
    EXPECT_EQ(first.window, deviceWindow);
    EXPECT_EQ(first.swapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(first.bufferIndex, 0u);
    EXPECT_FALSE(log->presents[1].sourceRect);
    EXPECT_EQ(log->presents[1].window, 0x7007u);
    // A copying chain keeps showing its one buffer.
    EXPECT_EQ(log->presents[1].bufferIndex, 0u);
    EXPECT_EQ(log->presents[1].buffer, first.buffer);
    // A nonzero flags argument is refused here.
    EXPECT_EQ(device->PresentEx(nullptr, nullptr, 0, nullptr, 1), D3DERR_INVALIDCALL) << "present flags";
}

// Three frames go through two buffers. Red is drawn in buffer 0, green in buffer 1 and blue in
// buffer 0 again, so after the third present the back buffer is buffer 1, which still holds green,
// frames[1].
TEST_P(DeviceRules, FlipExChainsAlternateTwoBuffers) {
    IDirect3DDevice9Ex* flip = nullptr;
    D3DPRESENT_PARAMETERS p = windowedParameters(8, 8, D3DSWAPEFFECT_FLIPEX);
    ASSERT_EQ(createDevice(p, &flip), D3D_OK);
    // The log has to be that of the device just created, as the fixture's log belongs to a
    // different device.
    auto flipLog = null ? null->lastDevice() : nullptr;
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(flip->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    const D3DCOLOR frames[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (D3DCOLOR color : frames) {
        ASSERT_EQ(flip->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1, 0), D3D_OK);
        ASSERT_EQ(flip->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
    }
    if (flipLog) {
        ASSERT_EQ(flipLog->presents.size(), 3u);
        EXPECT_EQ(flipLog->presents[0].bufferIndex, 0u);
        EXPECT_EQ(flipLog->presents[1].bufferIndex, 1u);
        EXPECT_EQ(flipLog->presents[2].bufferIndex, 0u);
    }
    // The back buffer now holds the frame before the last one shown, through the same surface.
    EXPECT_EQ(backBufferColor(flip), frames[1]);
    // The surface was fetched before the first present, yet it reads the same pixel as a freshly
    // fetched one, so it follows the chain's current back buffer and not a fixed piece of storage.
    EXPECT_EQ(pixel32(pixelsOf(back), 0, 0), frames[1]);
    // A present that was not shown hands no buffer over.
    if (null) {
        // The null backend is told what the next present should answer. Elsewhere the occlusion
        // has to come from the window system, so the device window is registered there and marked
        // as covered.
        null->queuePresentResult(S_PRESENT_OCCLUDED);
    } else {
        windows->addWindow(deviceWindow, 8, 8, 0);
        windows->setOccluded(deviceWindow, true);
    }
    EXPECT_EQ(flip->PresentEx(nullptr, nullptr, 0, nullptr, 0), S_PRESENT_OCCLUDED);
    // Had the buffers been exchanged, the back buffer would now hold the blue frame.
    EXPECT_EQ(backBufferColor(flip), frames[1]);
    back->Release();
    EXPECT_EQ(flip->Release(), 0u);
}

// An additional chain presents to the window from its own parameters, and its log entries carry
// its own serial, which tells them apart from those of the device's first chain.
TEST_F(PresentTest, AdditionalSwapChainsPresentThemselves) {
    D3DPRESENT_PARAMETERS p = windowedParameters(16, 8);
    p.hDeviceWindow = 0x6001;
    p.BackBufferCount = 0;
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->CreateAdditionalSwapChain(&p, &chain), D3D_OK);
    // A back buffer count of 0 is taken as 1 and written back to the caller's structure.
    EXPECT_EQ(p.BackBufferCount, 1u);
    ASSERT_EQ(log->swapChains.size(), 2u);
    EXPECT_EQ(log->swapChains[1].swapChain, d3d9Serial(chain));
    EXPECT_EQ(log->swapChains[1].parameters.hDeviceWindow, 0x6001u);
    ASSERT_EQ(chain->Present(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
    EXPECT_EQ(log->presents.at(0).swapChain, d3d9Serial(chain));
    EXPECT_EQ(log->presents.at(0).window, 0x6001u);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(storeOf(back).width, 16u);
    back->Release();
    // The pointer still holds the address of the surface released above, so finding null proves
    // that the failing call overwrote it.
    EXPECT_EQ(chain->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &back), D3DERR_INVALIDCALL);
    EXPECT_EQ(back, nullptr);
    IDirect3DSwapChain9* other = nullptr;
    EXPECT_EQ(device->GetSwapChain(1, &other), D3DERR_INVALIDCALL) << "additional chains are not indexed";
    p.Windowed = FALSE;
    // The parameters are those of the chain accepted earlier except for Windowed, which makes that
    // field the reason for the refusal.
    EXPECT_EQ(device->CreateAdditionalSwapChain(&p, &other), D3DERR_INVALIDCALL) << "a full-screen chain";
    EXPECT_EQ(chain->Release(), 0u);
}

TEST_F(PresentTest, ScriptedDeviceStatesAndResets) {
    EXPECT_EQ(device->CheckDeviceState(deviceWindow), D3D_OK);
    null->setDeviceState(D3DERR_DEVICELOST);
    EXPECT_EQ(device->CheckDeviceState(deviceWindow), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = windowedParameters(32, 16);
    // A device in the lost state refuses a reset. Once the state is D3DERR_DEVICENOTRESET a reset
    // succeeds and brings the device back to D3D_OK.
    EXPECT_EQ(device->ResetEx(&p, nullptr), D3DERR_DEVICELOST);
    null->setDeviceState(D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->CheckDeviceState(deviceWindow), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->CheckDeviceState(deviceWindow), D3D_OK);
    // Two resets were attempted, but the refused one is not recorded.
    EXPECT_EQ(log->resets.size(), 1u);
    // Queued results are used up one per present, in order. With the queue empty the third present
    // succeeds, so the scripted hang does not stick to the device.
    null->queuePresentResult(S_PRESENT_OCCLUDED);
    null->queuePresentResult(D3DERR_DEVICEHUNG);
    EXPECT_EQ(device->PresentEx(nullptr, nullptr, 0, nullptr, 0), S_PRESENT_OCCLUDED);
    EXPECT_EQ(device->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3DERR_DEVICEHUNG);
    EXPECT_EQ(device->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
}

TEST_P(DeviceRules, ResetRemakesTheBackBufferAndClearsTheState) {
    IDirect3DSurface9* back = backBuffer();
    IDirect3DTexture9* t = texture(4, 4, D3DPOOL_DEFAULT);
    ASSERT_EQ(device->SetTexture(0, t), D3D_OK);
    // The public count drops to zero although the texture is still bound. The binding keeps the
    // object alive without counting as a caller's reference, and it is the reset that lets it go.
    ASSERT_EQ(t->Release(), 0u);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    D3DPRESENT_PARAMETERS p = windowedParameters(100, 50);
    // An unknown format is accepted for a windowed device and resolved to the display's format.
    p.BackBufferFormat = D3DFMT_UNKNOWN;
    ASSERT_EQ(device->ResetEx(&p, nullptr), D3D_OK);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8) << "parameters are written back";
    // The surface handed out before is the same object with the new buffer.
    D3DSURFACE_DESC desc;
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 100u);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    // The bound texture was let go, the scene ended, the states back at their defaults.
    EXPECT_EQ(liveD3D9Objects().size(), 3u) << joined(liveD3D9Objects());
    // The scene opened before the reset is closed by it, so there is nothing left to end.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    // The viewport is the whole new back buffer.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 1, 1, 0), D3D_OK);
    // Pixel (99, 49) is the last one of the 100 x 50 buffer. Clear is limited to the viewport, so
    // one left at the former size would not reach it.
    EXPECT_EQ(pixel32(pixelsOf(back), 99, 49), 1u);
    back->Release();
    p.MultiSampleType = 2;
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Reset(nullptr), D3DERR_INVALIDCALL);
    D3DDISPLAYMODEEX mode{sizeof mode, 100, 50, 60, D3DFMT_X8R8G8B8, D3DSCANLINEORDERING_PROGRESSIVE};
    // Multisampling is put back to 0 so that the display mode is the one thing left to refuse.
    p.MultiSampleType = 0;
    EXPECT_EQ(device->ResetEx(&p, &mode), D3DERR_INVALIDCALL) << "a mode for a windowed device";
}

// Each case arms a fault for a method, calls it, and expects exactly that fault back together with
// evidence that the call had no effect.
TEST_P(DeviceRules, InjectedFaultsReachTheCallerAndDoNothing) {
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* s = nullptr;
    D3DLOCKED_RECT locked;
    IDirect3DTexture9* system = texture(4, 4, D3DPOOL_SYSTEMMEM);
    IDirect3DTexture9* video = texture(4, 4, D3DPOOL_DEFAULT);
    D3DPRESENT_PARAMETERS p = windowedParameters(16, 16);
    struct Case {
        const char* method;
        HRESULT fault;
        std::function<HRESULT()> run;
        std::function<bool()> nothingDone;
    };
    // The evidence varies with the method: a result pointer set to null, a log without an entry, a
    // lock that cannot be undone because it was not taken, or a dirty region that a completed
    // UpdateTexture would have emptied.
    const Case cases[] = {
        {"CreateTexture", D3DERR_DEVICELOST,
         [&] { return device->CreateTexture(4, 4, 1, 0, D3DFMT_L8, D3DPOOL_DEFAULT, &t); }, [&] { return !t; }},
        {"Present", D3DERR_DEVICEHUNG, [&] { return device->Present(nullptr, nullptr, 0, nullptr); },
         [&] { return !log || log->presents.empty(); }},
        {"PresentEx", D3DERR_DEVICELOST, [&] { return device->PresentEx(nullptr, nullptr, 0, nullptr, 0); },
         [&] { return !log || log->presents.empty(); }},
        {"ResetEx", D3DERR_DEVICENOTRESET, [&] { return device->ResetEx(&p, nullptr); },
         [&] { return !log || log->resets.empty(); }},
        {"LockRect", D3DERR_DEVICELOST, [&] { return system->LockRect(0, &locked, nullptr, 0); },
         [&] { return !locked.pBits && system->UnlockRect(0) == D3DERR_INVALIDCALL; }},
        {"UpdateTexture", D3DERR_DEVICEHUNG, [&] { return device->UpdateTexture(system, video); },
         [&] { return !d3d9::frontObjectAs<d3d9::BaseTexture>(system)->dirty().empty(); }},
        {"CheckDeviceState", D3DERR_DEVICENOTRESET, [&] { return device->CheckDeviceState(0); }, [] { return true; }},
        {"GetBackBuffer", D3DERR_DEVICELOST, [&] { return device->GetBackBuffer(0, 0, 0, &s); }, [&] { return !s; }},
        {"Clear", D3DERR_DEVICELOST, [&] { return device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0); },
         [&] { return !log || log->clears.empty(); }},
    };
    for (const Case& c : cases) {
        // Both result pointers are made non-null before each case, so a null afterwards must have
        // been written by the failing call.
        t = reinterpret_cast<IDirect3DTexture9*>(1);
        s = reinterpret_cast<IDirect3DSurface9*>(1);
        failNextD3D9Call(c.method, c.fault);
        EXPECT_EQ(c.run(), c.fault) << c.method;
        EXPECT_TRUE(c.nothingDone()) << c.method;
    }
    // An unnamed fault takes the next call of any method; faults queue in order.
    failNextD3D9Call("BeginScene", D3DERR_DEVICELOST);
    failNextD3D9Call(D3DERR_DEVICEHUNG);
    // EndScene passes over the earlier fault, which is named for BeginScene, and takes the unnamed
    // one. The named fault stays queued for the next line.
    EXPECT_EQ(device->EndScene(), D3DERR_DEVICEHUNG);
    EXPECT_EQ(device->BeginScene(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    // A new backend starts without faults.
    failNextD3D9Call(D3DERR_DEVICELOST);
    // Installing the current backend again is enough to drop the pending fault, and the existing
    // device keeps working.
    setD3D9Backend(d3d9Backend());
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    system->Release();
    video->Release();
}

// Zero width and height ask the chain to measure its window. The expected size is read with
// GetClientRect, so the test does not depend on how the window's outer size relates to its client
// area.
TEST_P(DeviceRules, WindowedBackBuffersTakeTheClientSize) {
    WNDCLASSEXW record{};
    record.cbSize = sizeof record;
    record.lpfnWndProc = DefWindowProcW;
    record.lpszClassName = u"D3D9Window";
    ASSERT_TRUE(RegisterClassExW(&record));
    HWND window = CreateWindowExW(0, u"D3D9Window", u"", WS_POPUP, 0, 0, 120, 70, 0, 0, 0, nullptr);
    ASSERT_TRUE(window);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    D3DPRESENT_PARAMETERS p = windowedParameters(0, 0);
    p.hDeviceWindow = window;
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->CreateAdditionalSwapChain(&p, &chain), D3D_OK);
    EXPECT_EQ(p.BackBufferWidth, static_cast<UINT>(client.right - client.left));
    EXPECT_EQ(p.BackBufferHeight, static_cast<UINT>(client.bottom - client.top));
    EXPECT_EQ(chain->Release(), 0u);
    // The chain is already released at this point, and the window goes before its class, because a
    // class cannot be unregistered while one of its windows exists.
    DestroyWindow(window);
    UnregisterClassW(u"D3D9Window", 0);
    // A window that does not exist has no size to give.
    p = windowedParameters(0, 0);
    EXPECT_EQ(device->CreateAdditionalSwapChain(&p, &chain), D3DERR_INVALIDCALL);
}

} // namespace
} // namespace host::test
