// Presents into SDL windows under X: the pixels are read back from the X server.
#include "host/d3d9/gl/windows/sdl_windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/d3d9/d3d9.h"
#include "host/d3d9/gl/gl_backend.h"
#include "host/d3d9/null/null_backend.h"

// Last: Xlib's macros (None, Bool, Status) would rename words of the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::test {
namespace {

// A handle that stands for no window until makeDevice attaches sdlWindow to it; the devices and
// the state queries use it from then on.
constexpr HWND window = 0x9001;

// Each test gets its own 64 x 32 SDL window, window system and backend from SetUp, but no device:
// a test calls makeDevice first, with the swap effect it needs.
class SdlWindowsTest : public ::testing::Test {
protected:
    // SDL's video opens once for the program and stays open: closing it would unload the GL
    // driver, and the leak check at exit could no longer tell whose memory it left.
    static void SetUpTestSuite() { videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }

    void SetUp() override {
        // A failed assertion here skips the test body but not TearDown, which therefore has to
        // cope with members that are still null.
        ASSERT_TRUE(videoStarted) << SDL_GetError();
        sdlWindow = SDL_CreateWindow("", 0, 0, 64, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
        windows = std::make_shared<d3d9::SdlGlWindows>();
        // The GL backend is in place before the Direct3D object is created below, and is replaced
        // only after that object is released.
        setD3D9Backend(std::make_shared<d3d9::GlBackend>(windows));
        ASSERT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &direct3d), D3D_OK);
    }

    // Takes things down in the reverse order of their making: device, Direct3D object, backend,
    // window system, and the SDL window last. The counts of 0 show that a test left no reference
    // behind.
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (direct3d) {
            EXPECT_EQ(direct3d->Release(), 0u);
        }
        // The backend lets go of the window system, which takes its hidden window with it.
        setD3D9Backend(std::make_shared<d3d9::NullBackend>());
        windows.reset();
        if (sdlWindow) SDL_DestroyWindow(sdlWindow);
    }

    void makeDevice(D3DSWAPEFFECT effect, const RECT* area = nullptr) {
        // The handle is attached before the device is created, because the device names it as its
        // window. Without an area the attachment covers the whole SDL window.
        windows->attach(window, sdlWindow, area);
        D3DPRESENT_PARAMETERS p{};
        // The buffer is as large as the area it is shown in, so whole presents are not scaled:
        // {16, 8, 48, 24} gives 32 x 16.
        p.BackBufferWidth = area ? static_cast<UINT>(area->right - area->left) : 64;
        p.BackBufferHeight = area ? static_cast<UINT>(area->bottom - area->top) : 32;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = effect;
        p.Windowed = TRUE;
        p.hDeviceWindow = window;
        // Presents do not wait for the display's refresh.
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(direct3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, nullptr,
                                           &device),
                  D3D_OK);
    }

    HRESULT clear(const RECT& r, D3DCOLOR color) {
        const D3DRECT rect{r.left, r.top, r.right, r.bottom};
        return device->Clear(1, &rect, D3DCLEAR_TARGET, color, 1, 0);
    }

    // The window's pixels as the X server holds them, 0xRRGGBB, top row first.
    std::vector<uint32_t> shown() {
        SDL_SysWMinfo info;
        // SDL fills the structure only if the caller has first stored the version it was compiled
        // with.
        SDL_VERSION(&info.version);
        EXPECT_TRUE(SDL_GetWindowWMInfo(sdlWindow, &info));
        Display* display = info.info.x11.display;
        // Sends what is still queued on this connection and waits until the server has handled it,
        // so that the image is not taken too early. False keeps the pending events.
        XSync(display, False);
        XImage* image = XGetImage(display, info.info.x11.window, 0, 0, 64, 32, AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        // An empty result fails the size check that the tests make on their first reading.
        if (!image) return pixels;
        // The mask drops whatever a pixel holds above its 24 colour bits, so opaque red compares
        // as 0xFF0000.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }

    // Right and bottom are exclusive, as in any RECT. The index assumes rows of 64 pixels, the
    // width that shown() reads.
    void expectShown(const std::vector<uint32_t>& pixels, const RECT& r, uint32_t color) {
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                EXPECT_EQ(pixels.at(static_cast<std::size_t>(64 * y + x)), color) << x << ", " << y;
    }

    // Shared by the tests of the suite and set once before the first, so SetUp can report a failed
    // start in each of them.
    static inline bool videoStarted = false;
    SDL_Window* sdlWindow = nullptr;
    std::shared_ptr<d3d9::SdlGlWindows> windows;
    IDirect3D9Ex* direct3d = nullptr;
    IDirect3DDevice9Ex* device = nullptr;
};

TEST_F(SdlWindowsTest, PresentByRectangleIntoTheWindow) {
    makeDevice(D3DSWAPEFFECT_COPY);
    ASSERT_EQ(clear({0, 0, 64, 16}, 0xFFFF0000), D3D_OK);
    ASSERT_EQ(clear({0, 16, 64, 32}, 0xFF00FF00), D3D_OK);
    ASSERT_EQ(device->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
    std::vector<uint32_t> pixels = shown();
    ASSERT_EQ(pixels.size(), 64u * 32);
    expectShown(pixels, {0, 0, 64, 16}, 0xFF0000);
    expectShown(pixels, {0, 16, 64, 32}, 0x00FF00);
    // The green half alone, onto the window's top left quarter.
    ASSERT_EQ(clear({0, 16, 64, 32}, 0xFF0000FF), D3D_OK);
    // Both rectangles are 32 x 16, so nothing is scaled. The buffer's lower half is blue by now,
    // yet the window must stay green there: only the destination may change.
    const RECT source{0, 16, 32, 32}, dest{0, 0, 32, 16};
    ASSERT_EQ(device->PresentEx(&source, &dest, 0, nullptr, 0), D3D_OK);
    pixels = shown();
    expectShown(pixels, {0, 0, 32, 16}, 0x0000FF);
    expectShown(pixels, {32, 0, 64, 16}, 0xFF0000);
    expectShown(pixels, {0, 16, 64, 32}, 0x00FF00);
}

TEST_F(SdlWindowsTest, FlipExAlternatesInTheWindow) {
    makeDevice(D3DSWAPEFFECT_FLIPEX);
    ASSERT_EQ(clear({0, 0, 64, 32}, 0xFFFF0000), D3D_OK);
    ASSERT_EQ(device->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
    ASSERT_EQ(clear({0, 0, 32, 32}, 0xFF00FF00), D3D_OK);
    ASSERT_EQ(device->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
    std::vector<uint32_t> pixels = shown();
    ASSERT_EQ(pixels.size(), 64u * 32);
    expectShown(pixels, {0, 0, 32, 32}, 0x00FF00);
    // The second buffer was never cleared on this side, so it shows as black.
    expectShown(pixels, {32, 0, 64, 32}, 0);
    ASSERT_EQ(clear({0, 0, 32, 32}, 0xFF0000FF), D3D_OK);
    ASSERT_EQ(device->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
    pixels = shown();
    expectShown(pixels, {0, 0, 32, 32}, 0x0000FF);
    // The third frame reuses the first buffer, where the red of the first frame is still on the
    // right.
    expectShown(pixels, {32, 0, 64, 32}, 0xFF0000);
}

// A child window shows in its rectangle of the top-level window.
TEST_F(SdlWindowsTest, AChildRectangleOfTheWindow) {
    const RECT area{16, 8, 48, 24};
    makeDevice(D3DSWAPEFFECT_COPY, &area);
    ASSERT_EQ(clear({0, 0, 32, 16}, 0xFF00FFFF), D3D_OK);
    ASSERT_EQ(device->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
    std::vector<uint32_t> pixels = shown();
    ASSERT_EQ(pixels.size(), 64u * 32);
    expectShown(pixels, area, 0x00FFFF);
}

TEST_F(SdlWindowsTest, AHiddenWindowIsOccluded) {
    makeDevice(D3DSWAPEFFECT_COPY);
    EXPECT_EQ(device->CheckDeviceState(window), D3D_OK);
    SDL_HideWindow(sdlWindow);
    // S_PRESENT_OCCLUDED is a success code, so a check for mere success would not tell it from
    // D3D_OK; the exact value is compared.
    EXPECT_EQ(device->CheckDeviceState(window), S_PRESENT_OCCLUDED);
    EXPECT_EQ(device->PresentEx(nullptr, nullptr, 0, nullptr, 0), S_PRESENT_OCCLUDED);
    SDL_ShowWindow(sdlWindow);
    EXPECT_EQ(device->CheckDeviceState(window), D3D_OK);
    EXPECT_EQ(device->PresentEx(nullptr, nullptr, 0, nullptr, 0), D3D_OK);
}

} // namespace
} // namespace host::test
