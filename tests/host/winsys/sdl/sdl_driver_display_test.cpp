// Windows shown through the SDL driver under X: what the program does reaches the X server, what
// another X client does reaches the core, and painted pixels are read back from the server.
#include "host/winsys/sdl/sdl_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "host/gdi/brushes.h"
#include "host/gdi/cursors.h"
#include "host/gdi/gdi.h"
#include "host/gdi/objects.h"
#include "host/winsys/messages.h"
#include "host/winsys/system_metrics.h"
#include "host/winsys/window_stores.h"
#include "host/winsys/windows.h"
#include "tests/host/gdi/dib_sections.h"
#include "tests/host/winsys/probe.h"

// Last: Xlib's macros (None, Bool, Status) would rename words of the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::test {
namespace {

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

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST_F(SdlWindows, OnlyShownTopLevelWindowsGetAnSdlWindow) {
    const HWND hidden = createProbe(WS_OVERLAPPEDWINDOW, 0, {50, 50, 250, 150});
    made_.push_back(hidden);
    EXPECT_EQ(driver_->sdlWindow(hidden), nullptr);
    const HWND shown = show(WS_OVERLAPPEDWINDOW, {60, 60, 260, 160});
    const HWND child = createProbe(WS_CHILD | WS_VISIBLE, shown, {0, 0, 20, 20});
    EXPECT_NE(driver_->sdlWindow(shown), nullptr);
    EXPECT_EQ(driver_->sdlWindow(child), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return xMapped(shown); }));
}

TEST_F(SdlWindows, TheProgramMovesAndResizesTheWindowOnTheServer) {
    const HWND w = show(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w); }));
    EXPECT_TRUE(pumpUntil([&] { return sameRect(xRect(w), clientOnScreen(w)); }))
        << text(xRect(w)) << " " << text(clientOnScreen(w));
    SetWindowPos(w, 0, 300, 200, 520, 330, SWP_NOZORDER);
    EXPECT_TRUE(pumpUntil([&] { return sameRect(xRect(w), clientOnScreen(w)); }))
        << text(xRect(w)) << " " << text(clientOnScreen(w));
    RECT outer;
    GetWindowRect(w, &outer);
    EXPECT_EQ(text(outer), text({300, 200, 820, 530}));
}

// The core's rectangle is the client window with the window manager's frame around it, and a
// window shows where the program put it: the window manager puts the frame there.
TEST_F(SdlWindows, TheCoresRectangleHoldsTheWindowManagersFrame) {
    struct Case {
        DWORD style;
        bool framed;
    };
    const Case cases[] = {
        {WS_OVERLAPPEDWINDOW, true},
        {WS_CAPTION | WS_SYSMENU, true},
        {WS_POPUP, false},
    };
    for (const Case& c : cases) {
        const HWND w = show(c.style, {120, 110, 520, 410});
        ASSERT_TRUE(pumpUntil([&] { return xMapped(w) && xFrame(w); })) << c.style;
        RECT outer;
        EXPECT_TRUE(pumpUntil([&] {
            GetWindowRect(w, &outer);
            return xOuter(w) == outer && xRect(w) == clientOnScreen(w);
        })) << c.style
            << ": " << text(outer) << " " << text(xOuter(w).value_or(RECT{}));
        const RECT frame = *xFrame(w);
        EXPECT_EQ(frame != RECT{}, c.framed) << c.style << ": " << text(frame);
        EXPECT_EQ(outer.left, 120) << c.style;
        EXPECT_EQ(outer.top, 110) << c.style;
        if (c.framed) {
            // Windows not yet shown are given the frame the last one got.
            EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), frame.left);
            EXPECT_EQ(GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION), frame.top);
        }
        // A move by the program keeps the frame around the client.
        SetWindowPos(w, 0, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        EXPECT_TRUE(pumpUntil([&] {
            return xOuter(w) == RECT{300, 250, 300 + outer.right - outer.left, 250 + outer.bottom - outer.top};
        })) << c.style
            << ": " << text(xOuter(w).value_or(RECT{}));
    }
}

// Maximised, the window manager frames the window otherwise; restored, as before.
TEST_F(SdlWindows, TheFrameFollowsMaximising) {
    const HWND w = show(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w) && xFrame(w); }));
    RECT before;
    ASSERT_TRUE(pumpUntil([&] {
        GetWindowRect(w, &before);
        return xOuter(w) == before;
    }));
    const RECT normalFrame = *xFrame(w);
    ShowWindow(w, SW_SHOWMAXIMIZED);
    RECT outer;
    EXPECT_TRUE(pumpUntil([&] {
        GetWindowRect(w, &outer);
        return IsZoomed(w) && xOuter(w) == outer && xRect(w) == clientOnScreen(w) && xFrame(w) != normalFrame;
    })) << text(outer)
        << " " << text(xOuter(w).value_or(RECT{}));
    ShowWindow(w, SW_RESTORE);
    EXPECT_TRUE(pumpUntil([&] {
        GetWindowRect(w, &outer);
        return !IsZoomed(w) && outer == before && xOuter(w) == outer && xRect(w) == clientOnScreen(w);
    })) << text(outer)
        << " " << text(before);
}

// An icon of 4 x 2 pixels with alpha, each pixel another colour: as _NET_WM_ICON gives it.
struct TestIcon {
    HICON icon = 0;
    std::vector<uint32_t> seen;
    explicit TestIcon(uint8_t shade) {
        Section colour(4, -2, 32);
        seen = {4, 2};
        for (int i = 0; i < 8; ++i) {
            const uint8_t b = uint8_t(shade + i), g = uint8_t(0x40 + i), r = uint8_t(0x80 + i),
                          a = uint8_t(0x10 * i + 0x0F);
            colour.bits[i * 4] = b;
            colour.bits[i * 4 + 1] = g;
            colour.bits[i * 4 + 2] = r;
            colour.bits[i * 4 + 3] = a;
            seen.push_back(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
        }
        const ICONINFO info{TRUE, 0, 0, colour.bitmap, colour.bitmap};
        icon = CreateIconIndirect(&info);
    }
    ~TestIcon() { DestroyIcon(icon); }
};

// The window shows its class's icon, and another once the class has another.
TEST_F(SdlWindows, TheWindowShowsItsClassIcon) {
    TestIcon first(0x00), second(0x20);
    ASSERT_TRUE(first.icon && second.icon);
    WNDCLASSEXW record{};
    record.cbSize = sizeof record;
    record.lpfnWndProc = probeProcedure;
    record.hIcon = first.icon;
    record.lpszClassName = u"IconProbe";
    ASSERT_TRUE(RegisterClassExW(&record));
    const HWND w = CreateWindowExW(0, u"IconProbe", u"icon", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, 0, 0, 0, nullptr);
    made_.push_back(w);
    ShowWindow(w, SW_SHOWNORMAL);
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w); }));
    EXPECT_EQ(xIcon(w), first.seen);
    SetClassLongPtrW(w, GCLP_HICON, static_cast<LONG_PTR>(second.icon));
    SetWindowPos(w, 0, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(pumpUntil([&] { return xIcon(w) == second.seen; }));
    DestroyWindow(w);
    made_.clear();
    pump();
    UnregisterClassW(u"IconProbe", 0);
}

TEST_F(SdlWindows, AnotherClientMovesAndResizesTheWindowInTheCore) {
    const HWND w = show(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w); }));
    resetProbe();
    XMoveResizeWindow(other_, xWindow(w), 400, 300, 320, 240);
    XFlush(other_);
    EXPECT_TRUE(pumpUntil([&] {
        const RECT c = clientOnScreen(w);
        return c.right - c.left == 320 && c.bottom - c.top == 240 && sameRect(xRect(w), c);
    })) << text(xRect(w))
        << " " << text(clientOnScreen(w));
    const Messages seen = loggedMessages(w);
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_SIZE), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_MOVE), seen.end());
}

TEST_F(SdlWindows, MinimisedAndRestoredByTheProgram) {
    const HWND w = show(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w); }));
    SDL_Window* sdl = driver_->sdlWindow(w);
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(pumpUntil([&] { return (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED) && !xMapped(w); }));
    EXPECT_TRUE(IsIconic(w));
    EXPECT_TRUE(IsWindowVisible(w));
    ShowWindow(w, SW_RESTORE);
    EXPECT_TRUE(pumpUntil([&] { return !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED) && xMapped(w); }));
    EXPECT_FALSE(IsIconic(w));
    EXPECT_TRUE(pumpUntil([&] { return sameRect(xRect(w), clientOnScreen(w)); }))
        << text(xRect(w)) << " " << text(clientOnScreen(w));
}

TEST_F(SdlWindows, MinimisedAndRestoredByAnotherClient) {
    const HWND w = show(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w); }));
    WINDOWPLACEMENT before{};
    before.length = sizeof before;
    GetWindowPlacement(w, &before);
    XIconifyWindow(other_, xWindow(w), DefaultScreen(other_));
    XFlush(other_);
    EXPECT_TRUE(pumpUntil([&] { return IsIconic(w) != FALSE; }));
    EXPECT_TRUE(IsWindowVisible(w));
    XMapWindow(other_, xWindow(w));
    XFlush(other_);
    EXPECT_TRUE(pumpUntil([&] { return !IsIconic(w) && xMapped(w); }));
    EXPECT_TRUE(IsWindowVisible(w));
    WINDOWPLACEMENT after{};
    after.length = sizeof after;
    GetWindowPlacement(w, &after);
    EXPECT_EQ(after.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(text(after.rcNormalPosition), text(before.rcNormalPosition));
}

TEST_F(SdlWindows, MaximisedByTheProgram) {
    const HWND w = show(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w); }));
    SDL_Window* sdl = driver_->sdlWindow(w);
    ShowWindow(w, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(pumpUntil([&] { return (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED) != 0; }));
    EXPECT_TRUE(IsZoomed(w));
    // The core follows the size the window manager gave.
    EXPECT_TRUE(pumpUntil([&] { return sameRect(xRect(w), clientOnScreen(w)); }))
        << text(xRect(w)) << " " << text(clientOnScreen(w));
}

TEST_F(SdlWindows, APaintedWindowShowsItsStore) {
    const HWND w = show(WS_OVERLAPPEDWINDOW, {100, 100, 400, 300});
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w); }));
    paint(w, 0xFF0000 /* blue */, 0x00FF00);
    EXPECT_TRUE(pumpUntil([&] { return xPixels(w) == storePixels(w); }));
    EXPECT_EQ(storePixels(w).front(), 0x0000FFu);
    // After a resize the window's new surface shows the store again.
    SetWindowPos(w, 0, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(pumpUntil([&] { return sameRect(xRect(w), clientOnScreen(w)); }));
    paint(w, 0x0000FF, 0x00FFFF);
    EXPECT_TRUE(pumpUntil([&] { return xPixels(w) == storePixels(w); }));
    EXPECT_EQ(storePixels(w).back(), 0xFFFF00u);
}

TEST_F(SdlWindows, ClosingOnTheServerSendsTheCloseCommand) {
    const HWND w = show(WS_OVERLAPPEDWINDOW, {100, 100, 400, 300});
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w); }));
    bool closed = false;
    probeHook = [&](HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (window != w || message != WM_SYSCOMMAND || (wParam & 0xFFF0) != SC_CLOSE) return false;
        closed = true;
        result = 0;
        return true;
    };
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xWindow(w);
    e.xclient.message_type = XInternAtom(other_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(other_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(other_, xWindow(w), False, NoEventMask, &e);
    XFlush(other_);
    EXPECT_TRUE(pumpUntil([&] { return closed; }));
}

// A post from another thread ends the driver's wait, long before the wait would time out.
TEST_F(SdlWindows, APostFromAnotherThreadWakesTheWaitingLoop) {
    const DWORD thread = GetCurrentThreadId();
    pump();
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::thread poster([thread] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            PostThreadMessageW(thread, WM_USER + 1, 0, 0);
        });
        MSG m;
        ASSERT_GT(GetMessageW(&m, 0, 0, 0), 0);
        poster.join();
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    }
}

} // namespace
} // namespace host::test
