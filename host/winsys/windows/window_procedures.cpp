#include "host/winsys/windows.h"

#include <algorithm>

#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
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
            std::size_t n = std::min<std::size_t>(w.text.size(), wParam - 1);
            std::copy_n(w.text.begin(), n, buffer);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        });
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    // Fonts belong to the controls that draw with them: the default procedure keeps none.
    case WM_SETFONT:
    case WM_GETFONT:
        return 0;
    // Windows have no frame of their own: every point is in the client area.
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos) return 0;
        DWORD style = withWindow(window, DWORD(0), [](Window& w) { return w.style; });
        if (!(pos->flags & SWP_NOMOVE)) send(window, WM_MOVE, 0, MAKELPARAM(pos->x, pos->y));
        if (!(pos->flags & SWP_NOSIZE)) {
            WPARAM kind = style & WS_MINIMIZE ? SIZE_MINIMIZED : style & WS_MAXIMIZE ? SIZE_MAXIMIZED : SIZE_RESTORED;
            send(window, WM_SIZE, kind, MAKELPARAM(pos->cx, pos->cy));
        }
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace host
