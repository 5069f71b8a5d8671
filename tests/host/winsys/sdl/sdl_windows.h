#pragma once
// The fixture of the SDL driver's display tests: windows shown through the driver, the X
// server's view of them through a client of the tests' own, and a message loop that waits for
// the server and the window manager.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "host/gdi/brushes.h"
#include "host/gdi/gdi.h"
#include "host/gdi/objects.h"
#include "host/winsys/messages.h"
#include "host/winsys/sdl/sdl_driver.h"
#include "host/winsys/window_stores.h"
#include "host/winsys/windows.h"
#include "tests/host/winsys/probe.h"

// Last: Xlib's macros (None, Bool, Status) would rename words of the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::test {

class SdlWindows : public Windows {
protected:
    void SetUp() override {
        Windows::SetUp();
        driver_ = dynamic_cast<sdl::SdlDriver*>(&driver());
        ASSERT_NE(driver_, nullptr) << "the SDL driver did not start";
        other_ = XOpenDisplay(nullptr);
        ASSERT_NE(other_, nullptr);
    }
    void TearDown() override {
        // A test's hook sees its own locals, gone once the test returned: the destroying goes unhooked.
        probeHook = nullptr;
        for (HWND w : made_) DestroyWindow(w);
        pump();
        if (other_) XCloseDisplay(other_);
        Windows::TearDown();
    }

    HWND show(DWORD style, RECT r, int32_t command = SW_SHOWNORMAL) {
        const HWND w = createProbe(style, 0, r);
        made_.push_back(w);
        ShowWindow(w, command);
        return w;
    }
    // Takes and dispatches what waits, as a message loop does.
    static void pump() {
        MSG m;
        while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    // Pumps until done says so; the X server and the window manager answer in their own time.
    bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 3000; ++i) {
            pump();
            if (other_) XSync(other_, False);
            if (done()) return true;
            SDL_Delay(10);
        }
        return done();
    }
    ::Window xWindow(HWND w) {
        SDL_Window* sdl = driver_->sdlWindow(w);
        if (!sdl) return 0;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        return SDL_GetWindowWMInfo(sdl, &info) ? info.info.x11.window : 0;
    }
    // The client window's rectangle on the X screen.
    RECT xRect(HWND w) {
        const ::Window x = xWindow(w);
        if (!x) return {};
        XWindowAttributes a;
        if (!XGetWindowAttributes(other_, x, &a)) return {};
        int rx = 0, ry = 0;
        ::Window child;
        XTranslateCoordinates(other_, x, DefaultRootWindow(other_), 0, 0, &rx, &ry, &child);
        return {rx, ry, rx + a.width, ry + a.height};
    }
    // A CARDINAL property of the client window, each value as a 32-bit word; none when it has none.
    std::vector<uint32_t> xCardinals(HWND w, const char* name) {
        const ::Window x = xWindow(w);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<uint32_t> values;
        if (x &&
            XGetWindowProperty(other_, x, XInternAtom(other_, name, False), 0, 1 << 16, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            format == 32) {
            // Xlib hands 32-bit values as longs.
            const auto* v = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count; ++i) values.push_back(static_cast<uint32_t>(v[i]));
        }
        if (data) XFree(data);
        return values;
    }
    // The window manager's frame around the client window (_NET_FRAME_EXTENTS): left, top, right,
    // bottom; none while it has not framed it.
    std::optional<RECT> xFrame(HWND w) {
        const std::vector<uint32_t> v = xCardinals(w, "_NET_FRAME_EXTENTS");
        if (v.size() != 4) return std::nullopt;
        return RECT{int32_t(v[0]), int32_t(v[2]), int32_t(v[1]), int32_t(v[3])};
    }
    // The client window as the X server shows it, widened by the frame the window manager reports.
    std::optional<RECT> xOuter(HWND w) {
        const std::optional<RECT> f = xFrame(w);
        if (!f) return std::nullopt;
        const RECT c = xRect(w);
        return RECT{c.left - f->left, c.top - f->top, c.right + f->right, c.bottom + f->bottom};
    }
    // The icon the window manager is given (_NET_WM_ICON): width, height, then 0xAARRGGBB pixels.
    std::vector<uint32_t> xIcon(HWND w) { return xCardinals(w, "_NET_WM_ICON"); }
    bool xMapped(HWND w) {
        XWindowAttributes a;
        const ::Window x = xWindow(w);
        return x && XGetWindowAttributes(other_, x, &a) && a.map_state == IsViewable;
    }
    static RECT clientOnScreen(HWND w) {
        RECT c;
        GetClientRect(w, &c);
        POINT o{0, 0};
        ClientToScreen(w, &o);
        return {o.x, o.y, o.x + c.right, o.y + c.bottom};
    }
    // The client area as the X server shows it, 0xRRGGBB.
    std::vector<uint32_t> xPixels(HWND w) {
        const RECT r = xRect(w);
        XImage* image = XGetImage(other_, xWindow(w), 0, 0, r.right - r.left, r.bottom - r.top, AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        if (!image) return pixels;
        for (int y = 0; y < r.bottom - r.top; ++y)
            for (int x = 0; x < r.right - r.left; ++x)
                pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }
    // The client area's part of the store, 0xRRGGBB.
    static std::vector<uint32_t> storePixels(HWND w) {
        const WindowStore store = copyWindowStore(w);
        RECT outer, client;
        GetWindowRect(w, &outer);
        GetClientRect(w, &client);
        POINT o{0, 0};
        ClientToScreen(w, &o);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                pixels.push_back(store.pixels.at(static_cast<std::size_t>((y + o.y - outer.top) * store.width + x +
                                                                          o.x - outer.left)) &
                                 0xFFFFFF);
        return pixels;
    }
    // Two colours side by side over the client area.
    static void paint(HWND w, COLORREF left, COLORREF right) {
        RECT c;
        GetClientRect(w, &c);
        HDC dc = GetDC(w);
        HBRUSH a = CreateSolidBrush(left), b = CreateSolidBrush(right);
        const RECT l{0, 0, c.right / 2, c.bottom}, r{c.right / 2, 0, c.right, c.bottom};
        FillRect(dc, &l, a);
        FillRect(dc, &r, b);
        ReleaseDC(w, dc);
        DeleteObject(a);
        DeleteObject(b);
    }

    sdl::SdlDriver* driver_ = nullptr;
    Display* other_ = nullptr;
    std::vector<HWND> made_;
};

} // namespace host::test
