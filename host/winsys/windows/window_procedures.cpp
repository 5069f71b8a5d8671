/*
 * Gives messages their default treatment when a window procedure leaves them unhandled. Simple
 * text and frame messages are answered here from the table, while painting, hit testing, system
 * commands and the UI state go to their own handlers. Several cases lead to further messages, such
 * as a position change that becomes WM_MOVE and WM_SIZE, so a procedure may be entered again
 * before the first call returns.
 */
#include "host/winsys/windows.h"

#include <algorithm>

#include "host/winsys/activation.h"
#include "host/winsys/messages.h"
#include "host/winsys/windows/default_handlers.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null procedure is answered with 0 instead of being called.
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The initial title is stored here, so a procedure that keeps WM_NCCREATE to itself starts
        // with no text. The TRUE below lets CreateWindowExW go on.
        if (create && create->lpszName) storeText(window, create->lpszName);
        return TRUE;
    }
    case WM_SETTEXT:
        return storeText(window, reinterpret_cast<const char16_t*>(lParam));
    case WM_GETTEXTLENGTH:
        return withWindow(window, LRESULT(0), [](Window& w) { return static_cast<LRESULT>(w.text.size()); });
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (!buffer || wParam == 0) return 0;
        return withWindow(window, LRESULT(0), [&](Window& w) {
            // The buffer size includes the terminating zero. For the text Hello and a size of 4,
            // three characters and the zero are written and 3 is returned; the zero size was
            // turned away above, as subtracting 1 would wrap.
            std::size_t n = std::min<std::size_t>(w.text.size(), wParam - 1);
            std::copy_n(w.text.begin(), n, buffer);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        });
    }
    case WM_CLOSE:
        // Closing is a request: a procedure that handles WM_CLOSE itself can keep the window
        // alive.
        DestroyWindow(window);
        return 0;
    // Fonts belong to the controls that draw with them: the default procedure keeps none.
    case WM_SETFONT:
    case WM_GETFONT:
        return 0;
    case WM_NCCALCSIZE:
        return defaultCalcSize(window, wParam, lParam);
    case WM_NCHITTEST:
        return defaultHitTest(window, lParam);
    // The window manager draws the frames; the caption may always change its look.
    case WM_NCPAINT:
        return 0;
    case WM_NCACTIVATE:
        // TRUE permits the change of the caption.
        return TRUE;
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos) return 0;
        DWORD style = 0;
        RECT client{};
        POINT origin{};
        // The values are copied out under the lock because the sends below run without it. An
        // unknown window leaves them zero, and send then does nothing.
        withWindow(window, false, [&](Window& w) {
            style = w.style;
            client = w.client;
            origin = {w.rect.left + client.left, w.rect.top + client.top};
            return true;
        });
        // WM_MOVE gives where the client area starts, WM_SIZE its size.
        if (!(pos->flags & SWP_NOMOVE)) send(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        if (!(pos->flags & SWP_NOSIZE)) {
            // Minimised is tested first, so a window with both style bits reports SIZE_MINIMIZED.
            WPARAM kind = style & WS_MINIMIZE ? SIZE_MINIMIZED : style & WS_MAXIMIZE ? SIZE_MAXIMIZED : SIZE_RESTORED;
            send(window, WM_SIZE, kind, MAKELPARAM(width(client), height(client)));
        }
        return 0;
    }
    case WM_PAINT:
        return defaultPaint(window);
    case WM_ERASEBKGND:
        return defaultErase(window, wParam);
    case WM_SETCURSOR:
        return defaultSetCursor(window, wParam, lParam);
    // An activated window takes the keys unless it is minimised.
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(window);
        return 0;
    // A child asks its parent first; the others are activated.
    case WM_MOUSEACTIVATE: {
        const HWND parent = withWindow(window, HWND(0), [](Window& w) { return isChild(w) ? w.parent : 0; });
        // The parent's default handling asks its own parent in turn, so the question climbs to the
        // top-level window. The first nonzero answer wins, which lets a dialog refuse activation
        // for a press on one of its controls.
        const LRESULT asked = parent ? SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam) : 0;
        return asked ? asked : MA_ACTIVATE;
    }
    case WM_CANCELMODE:
        // The capture may belong to another window, which must not lose it here.
        if (GetCapture() == window) ReleaseCapture();
        return 0;
    case WM_SYSCOMMAND:
        return defaultSystemCommand(window, wParam);
    case WM_SYSKEYDOWN:
        return defaultSystemKey(window, wParam, lParam);
    case WM_CHANGEUISTATE:
    case WM_UPDATEUISTATE:
    case WM_QUERYUISTATE:
        return defaultUiState(window, message, wParam);
    default:
        return 0;
    }
}

} // namespace host
