// Input typed and clicked on the X server through XTest, as it reaches the window system through
// the SDL driver: keys with their lParam and characters, the pointer, the capture, the wheel and
// the keyboard focus as activation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "host/gdi/cursors.h"
#include "host/winsys/activation.h"
#include "host/winsys/keyboard.h"
#include "host/winsys/pointer.h"
#include "host/winsys/system_metrics.h"
#include "tests/host/gdi/dib_sections.h"
#include "tests/host/winsys/sdl/sdl_windows.h"

// Last: Xlib's macros would rename words of the headers above.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace host::test {
namespace {

class SdlInput : public SdlWindows {
protected:
    void TearDown() override {
        // No key or button stays down for the next test.
        for (KeySym held : held_) key(held, false);
        XTestFakeButtonEvent(other_, 1, False, CurrentTime);
        XSync(other_, False);
        SdlWindows::TearDown();
    }
    // A shown window that has the keyboard on the server and is active in the core.
    HWND focused(RECT r = {200, 200, 520, 440}) {
        const HWND w = show(WS_OVERLAPPEDWINDOW, r);
        EXPECT_TRUE(pumpUntil([&] { return SDL_GetKeyboardFocus() == driver_->sdlWindow(w) && xFrame(w); }));
        EXPECT_EQ(GetActiveWindow(), w);
        return w;
    }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(other_, XKeysymToKeycode(other_, sym), down ? True : False, CurrentTime);
        XFlush(other_);
    }
    // The key pressed and released with the modifiers held around it.
    void tap(KeySym sym, const std::vector<KeySym>& modifiers = {}) {
        for (KeySym m : modifiers) key(m, true);
        key(sym, true);
        key(sym, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) key(*it, false);
    }
    // The pointer to a point of the window's client area.
    void pointAt(HWND w, POINT client) {
        ClientToScreen(w, &client);
        XTestFakeMotionEvent(other_, -1, client.x, client.y, CurrentTime);
        XFlush(other_);
    }
    void button(unsigned number, bool down) {
        XTestFakeButtonEvent(other_, number, down ? True : False, CurrentTime);
        XFlush(other_);
    }
    // The logged messages of one kind, in order.
    static std::vector<Logged> logged(UINT message) {
        std::vector<Logged> out;
        for (const Logged& l : messageLog)
            if (l.message == message) out.push_back(l);
        return out;
    }
    bool pumpUntilLogged(UINT message, std::size_t count = 1) {
        return pumpUntil([&] { return logged(message).size() >= count; });
    }

    std::vector<KeySym> held_;
};

bool isKeyDown(UINT m) {
    return m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
}

bool isCharacter(UINT m) {
    return m == WM_CHAR || m == WM_SYSCHAR;
}

TEST_F(SdlInput, TypedKeysArriveWithTheSystemsMessagesAndParameters) {
    const HWND w = focused();
    struct Case {
        KeySym sym;
        std::vector<KeySym> modifiers;
        UINT message;
        UINT virtualKey;
        LPARAM lParam;
        // The side key GetKeyState reports down while the key down is handled; 0 for none.
        UINT side;
        // WM_CHAR or WM_SYSCHAR's character; 0 for none.
        char16_t typed;
    };
    const Case cases[] = {
        {XK_a, {}, WM_KEYDOWN, 'A', 0x001E0001, 0, u'a'},
        {XK_a, {XK_Shift_L}, WM_KEYDOWN, 'A', 0x001E0001, VK_LSHIFT, u'A'},
        {XK_1, {XK_Shift_R}, WM_KEYDOWN, '1', 0x00020001, VK_RSHIFT, u'!'},
        {XK_Shift_R, {}, WM_KEYDOWN, VK_SHIFT, 0x00360001, VK_RSHIFT, 0},
        {XK_Control_L, {}, WM_KEYDOWN, VK_CONTROL, 0x001D0001, VK_LCONTROL, 0},
        {XK_Control_R, {}, WM_KEYDOWN, VK_CONTROL, 0x011D0001, VK_RCONTROL, 0},
        {XK_c, {XK_Control_L}, WM_KEYDOWN, 'C', 0x002E0001, VK_LCONTROL, 0x03},
        {XK_x, {XK_Alt_L}, WM_SYSKEYDOWN, 'X', 0x202D0001, VK_LMENU, u'x'},
        {XK_Alt_L, {}, WM_SYSKEYDOWN, VK_MENU, 0x20380001, VK_LMENU, 0},
        {XK_F10, {}, WM_SYSKEYDOWN, VK_F10, 0x00440001, 0, 0},
        {XK_Return, {}, WM_KEYDOWN, VK_RETURN, 0x001C0001, 0, u'\r'},
        {XK_KP_Enter, {}, WM_KEYDOWN, VK_RETURN, 0x011C0001, 0, u'\r'},
        {XK_KP_Divide, {}, WM_KEYDOWN, VK_DIVIDE, 0x01350001, 0, u'/'},
        {XK_BackSpace, {}, WM_KEYDOWN, VK_BACK, 0x000E0001, 0, u'\b'},
        {XK_Home, {}, WM_KEYDOWN, VK_HOME, 0x01470001, 0, 0},
        {XK_Delete, {}, WM_KEYDOWN, VK_DELETE, 0x01530001, 0, 0},
        // Without NumLock the keypad sends the navigation codes, not extended.
        {XK_KP_Home, {}, WM_KEYDOWN, VK_HOME, 0x00470001, 0, 0},
        {XK_KP_Insert, {}, WM_KEYDOWN, VK_INSERT, 0x00520001, 0, 0},
        {XK_bracketleft, {}, WM_KEYDOWN, VK_OEM_4, 0x001A0001, 0, u'['},
    };
    std::vector<UINT> sidesDown;
    UINT side = 0;
    probeHook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (isKeyDown(message)) sidesDown.push_back(side && (GetKeyState(int32_t(side)) & 0x8000) ? side : 0);
        return false;
    };
    for (const Case& c : cases) {
        const std::string name = XKeysymToString(c.sym);
        messageLog.clear();
        sidesDown.clear();
        side = c.side;
        tap(c.sym, c.modifiers);
        // The last message is the last modifier's release, or the key's own.
        const UINT lastUp =
            c.modifiers.empty() ? c.message + 1 : (c.modifiers.back() == XK_Alt_L ? WM_SYSKEYUP : WM_KEYUP);
        ASSERT_TRUE(pumpUntil([&] {
            for (const Logged& l : messageLog)
                if (l.message == lastUp && l.wParam == (c.modifiers.empty() ? c.virtualKey : messageLog.front().wParam))
                    return true;
            return false;
        })) << name;
        pump();
        const Logged* down = nullptr;
        const Logged* up = nullptr;
        std::u16string typed;
        for (const Logged& l : messageLog) {
            if (l.window != w) continue;
            if (isKeyDown(l.message) && l.wParam == c.virtualKey && !down) down = &l;
            if ((l.message == WM_KEYUP || l.message == WM_SYSKEYUP) && l.wParam == c.virtualKey && !up) up = &l;
            if (isCharacter(l.message)) typed += static_cast<char16_t>(l.wParam);
        }
        ASSERT_NE(down, nullptr) << name;
        EXPECT_EQ(down->message, c.message) << name;
        EXPECT_EQ(down->lParam, c.lParam) << name << " " << std::hex << down->lParam;
        ASSERT_NE(up, nullptr) << name;
        // A release: the key was down, and is up; Alt's own release leaves the context bit.
        const LPARAM upBits = (c.lParam | 0xC0000000) & ~LPARAM(c.virtualKey == VK_MENU ? 0x20000000 : 0);
        EXPECT_EQ(up->lParam, upBits) << name << " " << std::hex << up->lParam;
        EXPECT_EQ(typed, c.typed ? std::u16string(1, c.typed) : std::u16string()) << name;
        if (c.side) {
            EXPECT_NE(std::find(sidesDown.begin(), sidesDown.end(), c.side), sidesDown.end()) << name;
        }
    }
}

TEST_F(SdlInput, AltWithKeypadDigitsComposesACharacter) {
    focused();
    // Alt, then 0 2 3 3 on the keypad (NumLock off: Insert, Down, Page Down, Page Down).
    key(XK_Alt_L, true);
    for (KeySym digit : {XK_KP_Insert, XK_KP_Down, XK_KP_Next, XK_KP_Next}) tap(digit);
    key(XK_Alt_L, false);
    ASSERT_TRUE(pumpUntilLogged(WM_CHAR));
    pump();
    const std::vector<Logged> typed = logged(WM_CHAR);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].wParam, WPARAM(0xE9));
    EXPECT_TRUE(logged(WM_SYSCHAR).empty());
}

TEST_F(SdlInput, AKeyRemappedToAnAccentedLetterTypesIt) {
    focused();
    const KeyCode code = XKeysymToKeycode(other_, XK_q);
    int perCode = 0;
    KeySym* before = XGetKeyboardMapping(other_, code, 1, &perCode);
    ASSERT_NE(before, nullptr);
    std::vector<KeySym> saved(before, before + perCode);
    XFree(before);
    std::vector<KeySym> accented(saved.size(), NoSymbol);
    accented[0] = XK_eacute;
    if (accented.size() > 1) accented[1] = XK_Eacute;
    XChangeKeyboardMapping(other_, code, perCode, accented.data(), 1);
    XSync(other_, False);
    // SDL takes the new mapping when the server tells of it.
    pumpUntil([] { return SDL_GetKeyFromScancode(SDL_SCANCODE_Q) == SDL_Keycode(0xE9); });
    XTestFakeKeyEvent(other_, code, True, CurrentTime);
    XTestFakeKeyEvent(other_, code, False, CurrentTime);
    XFlush(other_);
    const bool typed = pumpUntilLogged(WM_CHAR);
    XChangeKeyboardMapping(other_, code, perCode, saved.data(), 1);
    XSync(other_, False);
    pumpUntil([] { return SDL_GetKeyFromScancode(SDL_SCANCODE_Q) == SDLK_q; });
    ASSERT_TRUE(typed);
    EXPECT_EQ(logged(WM_CHAR)[0].wParam, WPARAM(0xE9));
}

TEST_F(SdlInput, AHeldKeyRepeatsWithTheRepeatBit) {
    focused();
    held_.push_back(XK_b);
    key(XK_b, true);
    // The server repeats a held key after its delay; a second press is one repeat too.
    key(XK_b, true);
    ASSERT_TRUE(pumpUntilLogged(WM_KEYDOWN, 2));
    const std::vector<Logged> downs = logged(WM_KEYDOWN);
    EXPECT_EQ(downs[0].lParam, LPARAM(0x00300001));
    EXPECT_EQ(downs[1].lParam, LPARAM(0x40300001));
    key(XK_b, false);
    held_.clear();
    ASSERT_TRUE(pumpUntilLogged(WM_KEYUP));
    EXPECT_EQ(logged(WM_KEYUP)[0].lParam, LPARAM(0xC0300001));
}

TEST_F(SdlInput, AltF4ClosesTheWindowThroughTheCloseCommand) {
    const HWND w = focused();
    bool closing = false;
    probeHook = [&](HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
        if (window == w && message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) closing = true;
        return false;
    };
    // The window manager takes the key for itself where it binds it and asks the window to close;
    // elsewhere the key reaches the default procedure. Both end in SC_CLOSE.
    tap(XK_F4, {XK_Alt_L});
    EXPECT_TRUE(pumpUntil([&] { return closing; }));
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(SdlInput, ClicksAndDragsArriveInClientCoordinates) {
    const HWND w = focused();
    RECT client;
    GetClientRect(w, &client);
    pointAt(w, {30, 40});
    ASSERT_TRUE(pumpUntil([&] {
        const std::vector<Logged> moves = logged(WM_MOUSEMOVE);
        return !moves.empty() && moves.back().lParam == MAKELPARAM(30, 40);
    }));
    button(3, true);
    button(3, false);
    ASSERT_TRUE(pumpUntilLogged(WM_RBUTTONUP));
    EXPECT_EQ(logged(WM_RBUTTONDOWN).at(0).lParam, MAKELPARAM(30, 40));
    EXPECT_EQ(logged(WM_RBUTTONDOWN).at(0).wParam, MK_RBUTTON);
    EXPECT_EQ(logged(WM_RBUTTONUP).at(0).wParam, WPARAM(0));

    // A press takes the capture: the pointer dragged past the right edge still reaches the window,
    // in its client coordinates, until the release gives the capture back.
    probeHook = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_LBUTTONDOWN) SetCapture(window);
        if (message == WM_LBUTTONUP) ReleaseCapture();
        return false;
    };
    messageLog.clear();
    button(1, true);
    ASSERT_TRUE(pumpUntilLogged(WM_LBUTTONDOWN));
    EXPECT_EQ(GetCapture(), w);
    EXPECT_TRUE(SDL_GetWindowFlags(driver_->sdlWindow(w)) & SDL_WINDOW_MOUSE_CAPTURE);
    const POINT outside{client.right + 40, 25};
    pointAt(w, outside);
    ASSERT_TRUE(pumpUntil([&] {
        const std::vector<Logged> moves = logged(WM_MOUSEMOVE);
        return !moves.empty() && moves.back().lParam == MAKELPARAM(outside.x, outside.y);
    }));
    EXPECT_EQ(logged(WM_MOUSEMOVE).back().wParam, MK_LBUTTON);
    EXPECT_EQ(logged(WM_MOUSEMOVE).back().window, w);
    button(1, false);
    ASSERT_TRUE(pumpUntilLogged(WM_LBUTTONUP));
    EXPECT_EQ(logged(WM_LBUTTONUP)[0].lParam, MAKELPARAM(outside.x, outside.y));
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_FALSE(SDL_GetWindowFlags(driver_->sdlWindow(w)) & SDL_WINDOW_MOUSE_CAPTURE);
    EXPECT_EQ(loggedMessages(w), loggedMessages()); // nothing went elsewhere

    // The cursor's place is the server's.
    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    POINT expected = outside;
    ClientToScreen(w, &expected);
    EXPECT_EQ(at.x, expected.x);
    EXPECT_EQ(at.y, expected.y);
    SetCursorPos(expected.x - 100, expected.y + 10);
    XSync(other_, False);
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, expected.x - 100);
    EXPECT_EQ(at.y, expected.y + 10);
}

TEST_F(SdlInput, WheelButtonsGiveNotchesToTheFocusWindow) {
    const HWND w = focused();
    pointAt(w, {50, 50});
    for (unsigned b : {4u, 4u, 5u}) {
        button(b, true);
        button(b, false);
    }
    ASSERT_TRUE(pumpUntilLogged(WM_MOUSEWHEEL, 3));
    const std::vector<Logged> wheel = logged(WM_MOUSEWHEEL);
    const int16_t deltas[] = {120, 120, -120};
    POINT screen{50, 50};
    ClientToScreen(w, &screen);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<int16_t>(HIWORD(wheel[i].wParam)), deltas[i]) << i;
        EXPECT_EQ(wheel[i].lParam, MAKELPARAM(screen.x, screen.y)) << i;
        EXPECT_EQ(wheel[i].window, w);
    }
}

TEST_F(SdlInput, TheKeyboardFocusMovesTheActivation) {
    const HWND first = focused({100, 100, 400, 300});
    const HWND second = focused({500, 150, 800, 350});
    ASSERT_EQ(GetActiveWindow(), second);
    messageLog.clear();
    // Another client gives the first window the keyboard, as the window manager does on a click.
    XSetInputFocus(other_, xWindow(first), RevertToParent, CurrentTime);
    XSync(other_, False);
    ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == first; }));
    bool deactivated = false, activated = false;
    for (const Logged& l : messageLog) {
        if (l.message != WM_ACTIVATE) continue;
        if (l.window == second && LOWORD(l.wParam) == WA_INACTIVE) deactivated = true;
        if (l.window == first && LOWORD(l.wParam) != WA_INACTIVE) activated = true;
    }
    EXPECT_TRUE(deactivated);
    EXPECT_TRUE(activated);

    // A window shown without activation stays inactive in the core when the keyboard goes to it.
    const HWND passive = show(WS_OVERLAPPEDWINDOW, {300, 400, 600, 600}, SW_SHOWNA);
    ASSERT_TRUE(pumpUntil([&] { return xMapped(passive) && xFrame(passive); }));
    XSetInputFocus(other_, xWindow(passive), RevertToParent, CurrentTime);
    XSync(other_, False);
    ASSERT_TRUE(pumpUntil([&] { return SDL_GetKeyboardFocus() == driver_->sdlWindow(passive); }));
    pump();
    EXPECT_EQ(GetActiveWindow(), first);
    // Its keys go to the active window.
    messageLog.clear();
    tap(XK_z);
    ASSERT_TRUE(pumpUntilLogged(WM_KEYUP));
    EXPECT_EQ(logged(WM_KEYDOWN).at(0).window, first);
}

TEST_F(SdlInput, TheFirstClickIntoAnInactiveWindowArrivesAndActivatesIt) {
    const HWND first = focused({100, 100, 400, 300});
    const HWND second = focused({500, 150, 800, 350});
    ASSERT_EQ(GetActiveWindow(), second);
    messageLog.clear();
    pointAt(first, {20, 30});
    button(1, true);
    button(1, false);
    ASSERT_TRUE(pumpUntilLogged(WM_LBUTTONUP));
    ASSERT_FALSE(logged(WM_LBUTTONDOWN).empty());
    EXPECT_EQ(logged(WM_LBUTTONDOWN)[0].window, first);
    EXPECT_EQ(logged(WM_LBUTTONDOWN)[0].lParam, MAKELPARAM(20, 30));
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_TRUE(pumpUntil([&] { return SDL_GetKeyboardFocus() == driver_->sdlWindow(first); }));
}

TEST_F(SdlInput, CursorsAndTheScreenSaverReachSdl) {
    focused();
    SDL_Cursor* arrow = SDL_GetCursor();
    HCURSOR wait = LoadCursorW(0, reinterpret_cast<const char16_t*>(IDC_WAIT));
    ASSERT_NE(wait, HCURSOR(0));
    SetCursor(wait);
    SDL_Cursor* waiting = SDL_GetCursor();
    EXPECT_NE(waiting, arrow);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // A cursor drawn by the program: SDL's colour cursor of its pixels.
    Section colour(8, -8, 32);
    for (std::size_t i = 0; i < 64; ++i) colour.bits[i * 4 + 3] = 0xFF;
    const ICONINFO info{FALSE, 3, 4, colour.bitmap, colour.bitmap};
    HCURSOR drawn = CreateIconIndirect(&info);
    ASSERT_NE(drawn, HCURSOR(0));
    SetCursor(drawn);
    EXPECT_NE(SDL_GetCursor(), waiting);
    EXPECT_NE(SDL_GetCursor(), arrow);
    SetCursor(wait);
    EXPECT_EQ(SDL_GetCursor(), waiting);
    DestroyIcon(drawn);
    SetCursor(0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SetCursor(LoadCursorW(0, reinterpret_cast<const char16_t*>(IDC_ARROW)));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    EXPECT_TRUE(driver_->keepDisplayOn(true));
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    EXPECT_TRUE(driver_->keepDisplayOn(false));
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(SdlInput, TheDisplayFactsAreTheServers) {
    const std::vector<DisplayInfo> displays = driver_->displays();
    ASSERT_FALSE(displays.empty());
    const DisplayInfo& primary = displays[0];
    EXPECT_TRUE(primary.primary);
    const int screen = DefaultScreen(other_);
    const RECT bounds{0, 0, DisplayWidth(other_, screen), DisplayHeight(other_, screen)};
    EXPECT_TRUE(primary.bounds == bounds);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), bounds.right);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), bounds.bottom);
    const int dpi = int(DisplayWidth(other_, screen) * 25.4 / DisplayWidthMM(other_, screen) + 0.5);
    EXPECT_EQ(primary.dpi, dpi);
    // A true-colour screen of 24 bits stores 32.
    EXPECT_EQ(primary.bitsPerPixel, DefaultDepth(other_, screen) == 24 ? 32 : DefaultDepth(other_, screen));
}

} // namespace
} // namespace host::test
