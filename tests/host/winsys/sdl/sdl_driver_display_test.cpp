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
#include "tests/host/winsys/sdl/sdl_windows.h"

// Last: Xlib's macros (None, Bool, Status) would rename words of the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::test {
namespace {

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Rectangles compared as text show all four edges in a failure.
std::string text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST_F(SdlWindows, OnlyShownTopLevelWindowsGetAnSdlWindow) {
    const HWND hidden = createProbe(WS_OVERLAPPEDWINDOW, 0, {50, 50, 250, 150});
    // This window is not made through show(), so the test enters it in made_ itself.
    made_.push_back(hidden);
    EXPECT_EQ(driver_->sdlWindow(hidden), nullptr);
    const HWND shown = show(WS_OVERLAPPEDWINDOW, {60, 60, 260, 160});
    const HWND child = createProbe(WS_CHILD | WS_VISIBLE, shown, {0, 0, 20, 20});
    EXPECT_NE(driver_->sdlWindow(shown), nullptr);
    EXPECT_EQ(driver_->sdlWindow(child), nullptr);
    // The X server and the window manager act in their own time, so what they do is polled while
    // messages are pumped, here and in the tests below.
    EXPECT_TRUE(pumpUntil([&] { return xMapped(shown); }));
}

TEST_F(SdlWindows, TheProgramMovesAndResizesTheWindowOnTheServer) {
    const HWND w = show(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w); }));
    EXPECT_TRUE(pumpUntil([&] { return sameRect(xRect(w), clientOnScreen(w)); }))
        << text(xRect(w)) << " " << text(clientOnScreen(w));
    // Place and size are those of the outer rectangle, frame included, while the X window is
    // compared with the client area.
    SetWindowPos(w, 0, 300, 200, 520, 330, SWP_NOZORDER);
    EXPECT_TRUE(pumpUntil([&] { return sameRect(xRect(w), clientOnScreen(w)); }))
        << text(xRect(w)) << " " << text(clientOnScreen(w));
    RECT outer;
    GetWindowRect(w, &outer);
    // The frame must not shift the window: 300 + 520 and 200 + 330 are still its right and bottom.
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
        // xFrame gives an optional, so the test waits until it holds a value before reading it
        // below.
        ASSERT_TRUE(pumpUntil([&] { return xMapped(w) && xFrame(w); })) << c.style;
        RECT outer;
        EXPECT_TRUE(pumpUntil([&] {
            // Read anew on each try, because the core's rectangle may still change while the
            // window manager's answers come in. The last reading stays in outer for the checks
            // that follow.
            GetWindowRect(w, &outer);
            return xOuter(w) == outer && xRect(w) == clientOnScreen(w);
        })) << c.style
            << ": " << text(outer) << " " << text(xOuter(w).value_or(RECT{}));
        const RECT frame = *xFrame(w);
        // A popup also has a reported frame, but one of zeros.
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
    // Waits until core and server agree, so that the rectangle to be restored later is a settled
    // one.
    ASSERT_TRUE(pumpUntil([&] {
        GetWindowRect(w, &before);
        return xOuter(w) == before;
    }));
    const RECT normalFrame = *xFrame(w);
    ShowWindow(w, SW_SHOWMAXIMIZED);
    RECT outer;
    EXPECT_TRUE(pumpUntil([&] {
        GetWindowRect(w, &outer);
        // The zoomed state alone is not enough: outer and client rectangles must agree with the
        // server, and the frame must differ from the normal one.
        return IsZoomed(w) && xOuter(w) == outer && xRect(w) == clientOnScreen(w) && xFrame(w) != normalFrame;
    })) << text(outer)
        << " " << text(xOuter(w).value_or(RECT{}));
    ShowWindow(w, SW_RESTORE);
    EXPECT_TRUE(pumpUntil([&] {
        GetWindowRect(w, &outer);
        // The outer rectangle must return exactly to the one before maximising, not just agree
        // with the server.
        return !IsZoomed(w) && outer == before && xOuter(w) == outer && xRect(w) == clientOnScreen(w);
    })) << text(outer)
        << " " << text(before);
}

// An icon of 4 x 2 pixels with alpha, each pixel another colour: as _NET_WM_ICON gives it.
struct TestIcon {
    HICON icon = 0;
    std::vector<uint32_t> seen;
    explicit TestIcon(uint8_t shade) {
        // The negative height makes the rows run from the top down, the order in which the
        // property lists its pixels.
        Section colour(4, -2, 32);
        // _NET_WM_ICON starts with width and height, followed by one ARGB value for each pixel.
        seen = {4, 2};
        for (int i = 0; i < 8; ++i) {
            // The section holds blue, green, red, alpha in that byte order. With shade 0 the first
            // pixel is the bytes 00 40 80 0F, expected as 0x0F804000.
            const uint8_t b = uint8_t(shade + i), g = uint8_t(0x40 + i), r = uint8_t(0x80 + i),
                          a = uint8_t(0x10 * i + 0x0F);
            colour.bits[i * 4] = b;
            colour.bits[i * 4 + 1] = g;
            colour.bits[i * 4 + 2] = r;
            colour.bits[i * 4 + 3] = a;
            seen.push_back(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
        }
        // The same bitmap serves as mask and as colour; the transparency tested here is in the
        // alpha bytes.
        const ICONINFO info{TRUE, 0, 0, colour.bitmap, colour.bitmap};
        icon = CreateIconIndirect(&info);
    }
    ~TestIcon() { DestroyIcon(icon); }
};

// The window shows its class's icon, and another once the class has another.
TEST_F(SdlWindows, TheWindowShowsItsClassIcon) {
    // The shades keep the blue bytes apart, 0x00 to 0x07 against 0x20 to 0x27, so the two icons
    // differ in each pixel. Both are declared before the window and outlive it.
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
    // The move follows the change of the class icon; the test does not show that the new icon
    // would appear without it.
    SetWindowPos(w, 0, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(pumpUntil([&] { return xIcon(w) == second.seen; }));
    // The window goes first, as a class cannot be unregistered while a window of it exists.
    // Clearing made_ drops the handle that is no longer valid.
    DestroyWindow(w);
    made_.clear();
    pump();
    UnregisterClassW(u"IconProbe", 0);
}

TEST_F(SdlWindows, AnotherClientMovesAndResizesTheWindowInTheCore) {
    const HWND w = show(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w); }));
    // Forgets the messages of creating and showing, so the WM_SIZE and WM_MOVE found below come
    // from the other client's change.
    resetProbe();
    XMoveResizeWindow(other_, xWindow(w), 400, 300, 320, 240);
    // Xlib buffers requests, and nothing else on this connection is sure to send them before the
    // wait.
    XFlush(other_);
    EXPECT_TRUE(pumpUntil([&] {
        const RECT c = clientOnScreen(w);
        // The size must be exactly the one asked for. The position only has to agree between core
        // and server, since the window manager may place the window a little differently.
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
    // Minimising must show in SDL's flags and on the server, where the window is unmapped.
    EXPECT_TRUE(pumpUntil([&] { return (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED) && !xMapped(w); }));
    EXPECT_TRUE(IsIconic(w));
    // A minimised window still counts as visible for the program, although the server no longer
    // shows it.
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
    // Asks the window manager to iconify the window, just as a user could, without any call by the
    // program.
    XIconifyWindow(other_, xWindow(w), DefaultScreen(other_));
    XFlush(other_);
    EXPECT_TRUE(pumpUntil([&] { return IsIconic(w) != FALSE; }));
    EXPECT_TRUE(IsWindowVisible(w));
    // Mapping an iconified window is how an X client asks for its normal state again.
    XMapWindow(other_, xWindow(w));
    XFlush(other_);
    EXPECT_TRUE(pumpUntil([&] { return !IsIconic(w) && xMapped(w); }));
    EXPECT_TRUE(IsWindowVisible(w));
    WINDOWPLACEMENT after{};
    after.length = sizeof after;
    GetWindowPlacement(w, &after);
    EXPECT_EQ(after.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    // The normal rectangle must survive the round trip, so that the program does not see its
    // window wander or shrink.
    EXPECT_EQ(text(after.rcNormalPosition), text(before.rcNormalPosition));
}

TEST_F(SdlWindows, MaximisedByTheProgram) {
    const HWND w = show(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w); }));
    SDL_Window* sdl = driver_->sdlWindow(w);
    ShowWindow(w, SW_SHOWMAXIMIZED);
    // SDL's flag follows the window manager's answer, so it is awaited before the core's state is
    // checked.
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
    // The colours given to paint hold blue in the high byte, those of the store red: 0xFF0000
    // becomes 0x0000FF. The first pixel has the first colour and the last pixel the second.
    EXPECT_EQ(storePixels(w).front(), 0x0000FFu);
    // After a resize the window's new surface shows the store again.
    SetWindowPos(w, 0, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER);
    // Painting waits for the new size to reach the server; otherwise store and window could differ
    // in their number of pixels.
    ASSERT_TRUE(pumpUntil([&] { return sameRect(xRect(w), clientOnScreen(w)); }));
    paint(w, 0x0000FF, 0x00FFFF);
    EXPECT_TRUE(pumpUntil([&] { return xPixels(w) == storePixels(w); }));
    // 0x00FFFF is red and green, which the store holds as 0xFFFF00.
    EXPECT_EQ(storePixels(w).back(), 0xFFFF00u);
}

TEST_F(SdlWindows, ClosingOnTheServerSendsTheCloseCommand) {
    const HWND w = show(WS_OVERLAPPEDWINDOW, {100, 100, 400, 300});
    ASSERT_TRUE(pumpUntil([&] { return xMapped(w); }));
    bool closed = false;
    probeHook = [&](HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        // The system uses the low four bits of the WM_SYSCOMMAND parameter itself, so they are
        // masked off before the comparison.
        if (window != w || message != WM_SYSCOMMAND || (wParam & 0xFFF0) != SC_CLOSE) return false;
        closed = true;
        result = 0;
        // Answering true keeps the command from the default procedure, which would go on to close
        // the window.
        return true;
    };
    // Builds the message a window manager sends when the user presses the close button:
    // WM_PROTOCOLS with WM_DELETE_WINDOW as its first value.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xWindow(w);
    e.xclient.message_type = XInternAtom(other_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(other_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, here SDL's connection.
    XSendEvent(other_, xWindow(w), False, NoEventMask, &e);
    XFlush(other_);
    EXPECT_TRUE(pumpUntil([&] { return closed; }));
}

// A post from another thread ends the driver's wait, long before the wait would time out.
TEST_F(SdlWindows, APostFromAnotherThreadWakesTheWaitingLoop) {
    const DWORD thread = GetCurrentThreadId();
    // Empties the queue, so that the first message each round takes out is the posted one.
    pump();
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::thread poster([thread] {
            // The delay lets the main thread enter its wait first; a message already in the queue
            // would not test the waking.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            PostThreadMessageW(thread, WM_USER + 1, 0, 0);
        });
        MSG m;
        // GetMessageW returns 0 for WM_QUIT and -1 for an error, so only a value above 0 means a
        // message to look at.
        ASSERT_GT(GetMessageW(&m, 0, 0, 0), 0);
        poster.join();
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
        // The limit covers the 20 milliseconds of delay and leaves room for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    }
}

} // namespace
} // namespace host::test
