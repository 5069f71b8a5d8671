// Presents into windows with offscreen drawables of the headless window system, whose pixels are
// read as the last swap left them.
#include "tests/host/d3d9/gl/gl_scene.h"

namespace host::test {
namespace {

constexpr HWND shownWindow = 0x7001;
constexpr D3DCOLOR windowFill = 0xFF101010;

class WindowPresentTest : public GlScene {
protected:
    // A device of its own presenting into the shown window.
    IDirect3DDevice9Ex* presenting(D3DPRESENT_PARAMETERS p) {
        p.hDeviceWindow = shownWindow;
        IDirect3DDevice9Ex* made = nullptr;
        EXPECT_EQ(direct3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, shownWindow, deviceBehaviour, &p, nullptr, &made),
                  D3D_OK);
        return made;
    }

    static HRESULT clear(IDirect3DDevice9Ex* d, const RECT& r, D3DCOLOR color) {
        const D3DRECT rect{r.left, r.top, r.right, r.bottom};
        return d->Clear(1, &rect, D3DCLEAR_TARGET, color, 1, 0);
    }

    D3DCOLOR windowPixel(LONG x, LONG y) const {
        d3d9::OffscreenWindowState w = windows->window(shownWindow);
        return w.pixels.at(static_cast<std::size_t>(y) * w.width + x);
    }

    // Every pixel of the window inside a rectangle has a colour.
    void expectWindowArea(const RECT& r, D3DCOLOR color) const {
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                EXPECT_TRUE(near(windowPixel(x, y), color)) << x << ", " << y << ": " << std::hex << windowPixel(x, y);
    }
};

// A copying chain shows a rectangle of its buffer on a rectangle of the window, upright.
TEST_F(WindowPresentTest, PresentByRectangle) {
    windows->addWindow(shownWindow, 64, 32, windowFill);
    IDirect3DDevice9Ex* d = presenting(windowedParameters(32, 32));
    // Top half red, bottom half green; a column of blue at the right that the source leaves out.
    ASSERT_EQ(clear(d, {0, 0, 32, 16}, 0xFFFF0000), D3D_OK);
    ASSERT_EQ(clear(d, {0, 16, 32, 32}, 0xFF00FF00), D3D_OK);
    ASSERT_EQ(clear(d, {24, 0, 32, 32}, 0xFF0000FF), D3D_OK);
    const RECT source{0, 0, 24, 32}, dest{10, 4, 22, 20};
    ASSERT_EQ(d->PresentEx(&source, &dest, 0, nullptr, 0), D3D_OK);
    expectWindowArea({10, 4, 22, 11}, 0xFFFF0000);
    expectWindowArea({10, 13, 22, 20}, 0xFF00FF00);
    expectWindowArea({0, 0, 64, 4}, windowFill);
    expectWindowArea({0, 0, 10, 32}, windowFill);
    expectWindowArea({22, 0, 64, 32}, windowFill);
    expectWindowArea({0, 20, 64, 32}, windowFill);
    // Without rectangles the whole buffer covers the whole window, twice as wide: the columns
    // where the colours meet are filtered.
    ASSERT_EQ(d->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
    expectWindowArea({0, 0, 47, 16}, 0xFFFF0000);
    expectWindowArea({0, 16, 47, 32}, 0xFF00FF00);
    expectWindowArea({49, 0, 64, 32}, 0xFF0000FF);
    EXPECT_EQ(d->Release(), 0u);
}

// A flip chain presents whole frames from two buffers in turn: what a frame did not draw again
// shows the frame before the previous one.
TEST_F(WindowPresentTest, FlipExAlternatesTwoBuffersAndIgnoresRectangles) {
    windows->addWindow(shownWindow, 8, 8, windowFill);
    IDirect3DDevice9Ex* d = presenting(windowedParameters(8, 8, D3DSWAPEFFECT_FLIPEX));
    const RECT small{0, 0, 2, 2};
    ASSERT_EQ(clear(d, {0, 0, 8, 8}, 0xFFFF0000), D3D_OK);
    ASSERT_EQ(d->PresentEx(&small, &small, 0, nullptr, 0), D3D_OK);
    expectWindowArea({0, 0, 8, 8}, 0xFFFF0000);
    // The second frame draws its left half only, into the other buffer, which is still empty.
    ASSERT_EQ(clear(d, {0, 0, 4, 8}, 0xFF00FF00), D3D_OK);
    ASSERT_EQ(d->PresentEx(&small, &small, 0, nullptr, 0), D3D_OK);
    expectWindowArea({0, 0, 4, 8}, 0xFF00FF00);
    expectWindowArea({4, 0, 8, 8}, 0);
    // The third frame is back in the first buffer, whose right half still holds the first frame.
    ASSERT_EQ(clear(d, {0, 0, 4, 8}, 0xFF0000FF), D3D_OK);
    ASSERT_EQ(d->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
    expectWindowArea({0, 0, 4, 8}, 0xFF0000FF);
    expectWindowArea({4, 0, 8, 8}, 0xFFFF0000);
    EXPECT_EQ(d->Release(), 0u);
}

// A child window is a rectangle of its top-level window's drawable.
TEST_F(WindowPresentTest, AChildWindowCoversItsAreaOnly) {
    const RECT area{8, 4, 24, 20};
    windows->addWindow(shownWindow, 32, 24, windowFill, &area);
    IDirect3DDevice9Ex* d = presenting(windowedParameters(16, 16));
    ASSERT_EQ(clear(d, {0, 0, 16, 16}, 0xFFFFFF00), D3D_OK);
    // A destination past the area is cut at its edge.
    const RECT wide{-8, 0, 32, 16};
    ASSERT_EQ(d->PresentEx(nullptr, &wide, 0, nullptr, 0), D3D_OK);
    expectWindowArea(area, 0xFFFFFF00);
    expectWindowArea({0, 0, 8, 24}, windowFill);
    expectWindowArea({24, 0, 32, 24}, windowFill);
    expectWindowArea({8, 0, 24, 4}, windowFill);
    expectWindowArea({8, 20, 24, 24}, windowFill);
    EXPECT_EQ(d->Release(), 0u);
}

// The path of adapters that present every window through an additional chain.
TEST_F(WindowPresentTest, AnAdditionalChainPresentsIntoItsWindow) {
    windows->addWindow(shownWindow, 16, 8, windowFill);
    D3DPRESENT_PARAMETERS p = windowedParameters(16, 8);
    p.hDeviceWindow = shownWindow;
    IDirect3DSwapChain9* chain = keep([&] {
        IDirect3DSwapChain9* made = nullptr;
        EXPECT_EQ(device->CreateAdditionalSwapChain(&p, &made), D3D_OK);
        return made;
    }());
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    keep(back);
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF8000FF, 1, 0), D3D_OK);
    ASSERT_EQ(chain->Present(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
    expectWindowArea({0, 0, 16, 8}, 0xFF8000FF);
}

TEST_F(WindowPresentTest, SwapIntervals) {
    windows->addWindow(shownWindow, 8, 8, windowFill);
    struct Case {
        UINT interval;
        int swap;
    };
    for (Case c :
         {Case{D3DPRESENT_INTERVAL_DEFAULT, 1}, {D3DPRESENT_INTERVAL_ONE, 1}, {D3DPRESENT_INTERVAL_IMMEDIATE, 0}}) {
        D3DPRESENT_PARAMETERS p = windowedParameters(8, 8);
        p.PresentationInterval = c.interval;
        IDirect3DDevice9Ex* d = presenting(p);
        ASSERT_EQ(d->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
        EXPECT_EQ(windows->window(shownWindow).swaps.back(), c.swap) << c.interval;
        EXPECT_EQ(d->Release(), 0u);
    }
}

TEST_F(WindowPresentTest, AHiddenWindowIsOccluded) {
    windows->addWindow(shownWindow, 8, 8, windowFill);
    IDirect3DDevice9Ex* d = presenting(windowedParameters(8, 8, D3DSWAPEFFECT_FLIPEX));
    ASSERT_EQ(clear(d, {0, 0, 8, 8}, 0xFFFF0000), D3D_OK);
    windows->setOccluded(shownWindow, true);
    EXPECT_EQ(d->CheckDeviceState(shownWindow), S_PRESENT_OCCLUDED);
    EXPECT_EQ(d->CheckDeviceState(0), S_PRESENT_OCCLUDED) << "the device's window";
    EXPECT_EQ(d->CheckDeviceState(deviceWindow), D3D_OK) << "a window shown nowhere renders headless";
    EXPECT_EQ(d->PresentEx(nullptr, nullptr, 0, nullptr, 0), S_PRESENT_OCCLUDED);
    expectWindowArea({0, 0, 8, 8}, windowFill);
    EXPECT_TRUE(windows->window(shownWindow).swaps.empty());
    windows->setOccluded(shownWindow, false);
    EXPECT_EQ(d->CheckDeviceState(shownWindow), D3D_OK);
    // The buffer that was not shown is shown now.
    EXPECT_EQ(d->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
    expectWindowArea({0, 0, 8, 8}, 0xFFFF0000);
    EXPECT_EQ(d->Release(), 0u);
}

// Exclusive full screen becomes the window without a frame over its monitor, until the device goes.
TEST_F(WindowPresentTest, ExclusiveFullScreenCoversTheMonitor) {
    windows->addWindow(shownWindow, 8, 8, windowFill);
    D3DPRESENT_PARAMETERS p = windowedParameters(1920, 1080, D3DSWAPEFFECT_DISCARD);
    p.Windowed = FALSE;
    p.FullScreen_RefreshRateInHz = 60;
    IDirect3DDevice9Ex* d = presenting(p);
    d3d9::OffscreenWindowState w = windows->window(shownWindow);
    EXPECT_TRUE(w.fullScreen);
    EXPECT_EQ(w.monitor, (RECT{0, 0, 1920, 1080}));
    // A reset to a window gives the window its place again.
    p = windowedParameters(8, 8);
    p.hDeviceWindow = shownWindow;
    ASSERT_EQ(d->ResetEx(&p, nullptr), D3D_OK);
    EXPECT_FALSE(windows->window(shownWindow).fullScreen);
    p.Windowed = FALSE;
    p.BackBufferWidth = 1920;
    p.BackBufferHeight = 1080;
    p.FullScreen_RefreshRateInHz = 60;
    ASSERT_EQ(d->ResetEx(&p, nullptr), D3D_OK);
    EXPECT_TRUE(windows->window(shownWindow).fullScreen);
    EXPECT_EQ(d->Release(), 0u);
    EXPECT_FALSE(windows->window(shownWindow).fullScreen);
}

// Windows that the window system does not show take presents without showing them.
TEST_F(WindowPresentTest, WindowsShownNowhereRenderHeadless) {
    EXPECT_EQ(device->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
    EXPECT_EQ(device->CheckDeviceState(0), D3D_OK);
}

} // namespace
} // namespace host::test
