// Input as its thread takes it from the queue: keys to the focus window, mouse messages to the
// capture window or through the hit test, mouse activation and the cursor to the window under
// the pointer.
#include "host/winsys/activation.h"
#include "host/winsys/windows.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace {

bool isKey(UINT message) {
    return message >= WM_KEYDOWN && message <= WM_SYSCHAR;
}

// The client-area mouse messages; the wheel goes its own way (to the window under it).
bool isMouse(UINT message) {
    return (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) ||
           (message >= WM_XBUTTONDOWN && message <= WM_XBUTTONDBLCLK);
}

bool isPress(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

UINT nonClientMessage(UINT message) {
    return message >= WM_XBUTTONDOWN ? message - WM_XBUTTONDOWN + WM_NCXBUTTONDOWN
                                     : message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
}

POINT pointOf(LPARAM lParam) {
    return {static_cast<int16_t>(LOWORD(static_cast<uint64_t>(lParam))),
            static_cast<int16_t>(HIWORD(static_cast<uint64_t>(lParam)))};
}

bool isDoubleClick(UINT message) {
    return message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK ||
           message == WM_XBUTTONDBLCLK;
}

// The display reports the second click of a double click as such; a window whose class does not
// ask for double clicks gets it as a second press.
void takeDoubleClick(MSG& message) {
    if (!isDoubleClick(message.message)) return;
    const bool wanted = withWindow(message.hwnd, false, [](Window& w) {
        return w.windowClass && (w.windowClass->record.style & CS_DBLCLKS) != 0;
    });
    if (!wanted) message.message -= 2;
}

void routeKey(MSG& message) {
    const HWND focus = GetFocus();
    std::lock_guard guard(table().lock);
    Window* target = lookup(message.hwnd);
    Window* focused = lookup(focus);
    if (target && focused && topLevelOf(*focused) == topLevelOf(*target)) message.hwnd = focus;
}

bool routeMouse(MSG& message) {
    POINT screen = pointOf(message.lParam);
    if (!ClientToScreen(message.hwnd, &screen)) return true;
    message.pt = screen;
    if (const HWND capture = GetCapture()) {
        POINT client = screen;
        ScreenToClient(capture, &client);
        message.hwnd = capture;
        message.lParam = MAKELPARAM(client.x, client.y);
        takeDoubleClick(message);
        return true;
    }
    const HWND window = message.hwnd;
    const LRESULT hit = send(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    const LPARAM hitAndMessage = MAKELPARAM(static_cast<int32_t>(hit), static_cast<int32_t>(message.message));
    bool eaten = false;
    if (isPress(message.message)) {
        const HWND top = withWindow(window, HWND(0), [](Window& w) { return topLevelOf(w)->handle; });
        if (top && top != GetActiveWindow()) {
            const LRESULT answer = send(window, WM_MOUSEACTIVATE, static_cast<WPARAM>(top), hitAndMessage);
            if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) activate(top, WA_CLICKACTIVE);
            eaten = answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
        }
    }
    if (!IsWindow(window)) return false;
    send(window, WM_SETCURSOR, static_cast<WPARAM>(window), hitAndMessage);
    if (eaten) return false;
    // The frame's double clicks come whatever the class asks (the caption's maximises).
    if (hit == HTCLIENT) takeDoubleClick(message);
    if (hit != HTCLIENT) {
        message.message = nonClientMessage(message.message);
        message.wParam = static_cast<WPARAM>(hit);
        message.lParam = MAKELPARAM(screen.x, screen.y);
    }
    return true;
}

} // namespace

namespace windowing {

bool routeInput(MSG& message) {
    if (isKey(message.message)) routeKey(message);
    if (isMouse(message.message)) return routeMouse(message);
    return true;
}

} // namespace windowing

} // namespace host
