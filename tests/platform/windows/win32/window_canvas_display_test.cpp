// A window painted through the window canvas and shown by the SDL driver: the X server shows the
// canvas's back buffer, also after a resize.
#include "platform/windows/win32/window_canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/winsys/messages.h"
#include "host/winsys/sdl/sdl_driver.h"
#include "host/winsys/windows.h"
#include "platform/loop/application.h"
#include "platform/windows/rendered_native_window.h"
#include "platform/windows/win32/win32_window_backend.h"
#include "tests/platform/windows/win32/back_buffer_pixels.h"

// Last: Xlib's macros (None, Bool, Status) would rename words of the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zt {
namespace {

class PaintedWindow : public RenderedNativeWindow {
public:
    PaintedWindow()
        : RenderedNativeWindow(false, Win32WindowBackend::setup) {}
    // A band of colour that moves with the size, so that every size paints other pixels.
    void paint(Painter* painter) override {
        const int32_t w = painter->target()->width(), h = painter->target()->height();
        painter->fillRect({0, 0, w, h}, makeColor(250, 240, 10, 255));
        painter->fillRect({w / 4, h / 3, w / 2, h / 2}, makeColor(20, 90, 200, 255));
    }
    host::HWND handle() const { return backend()->windowHandle(); }
};

class CanvasOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        driver = dynamic_cast<host::sdl::SdlDriver*>(&host::driver());
        ASSERT_NE(driver, nullptr) << "the SDL driver did not start";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        applicationFactory();
    }
    void TearDown() override {
        window.reset();
        pump();
        if (guiApplication) {
            if (!guiApplication->closed()) guiApplication->shutdown();
            guiApplication->free();
        }
        if (display) XCloseDisplay(display);
    }
    static void pump() {
        host::MSG m;
        while (host::PeekMessageW(&m, 0, 0, 0, host::PM_REMOVE)) {
            host::TranslateMessage(&m);
            host::DispatchMessageW(&m);
        }
    }
    bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 3000; ++i) {
            pump();
            XSync(display, False);
            if (done()) return true;
            SDL_Delay(10);
        }
        return done();
    }
    ::Window xWindow() {
        SDL_Window* sdl = driver->sdlWindow(window->handle());
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        return sdl && SDL_GetWindowWMInfo(sdl, &info) ? info.info.x11.window : 0;
    }
    // What the server shows of the window, 0xRRGGBB, when it is as large as the back buffer.
    std::vector<uint32_t> shown() {
        RowImage* buffer = window->painter()->target()->backBuffer();
        XWindowAttributes a;
        const ::Window x = xWindow();
        if (!buffer || !x || !XGetWindowAttributes(display, x, &a) || a.map_state != IsViewable ||
            a.width != buffer->width() || a.height != buffer->height())
            return {};
        XImage* image = XGetImage(display, x, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        if (!image) return pixels;
        for (int y = 0; y < a.height; ++y)
            for (int i = 0; i < a.width; ++i)
                pixels.push_back(static_cast<uint32_t>(XGetPixel(image, i, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }
    host::sdl::SdlDriver* driver = nullptr;
    Display* display = nullptr;
    Ref<PaintedWindow> window;
};

TEST_F(CanvasOnScreen, TheServerShowsTheBackBuffer) {
    window = Ref<PaintedWindow>::adopt(new PaintedWindow);
    ASSERT_NE(dynamic_cast<WindowCanvas*>(window->painter()), nullptr);
    window->setVisibleState(true);
    EXPECT_TRUE(pumpUntil([&] { return !shown().empty() && shown() == test::backBufferPixels(window->painter()); }));
    // A resize by another client: the core follows, the canvas paints the new size and the
    // server shows it.
    XResizeWindow(display, xWindow(), 420, 260);
    XFlush(display);
    EXPECT_TRUE(pumpUntil([&] {
        RowImage* buffer = window->painter()->target()->backBuffer();
        return buffer && buffer->width() == 420 && buffer->height() == 260 &&
               shown() == test::backBufferPixels(window->painter());
    }));
}

} // namespace
} // namespace zt
