#include "host/winsys/windows.h"

#include <algorithm>

#include "host/winsys/driver.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace windowing {

void moveWindow(WINDOWPOS pos) {
    send(pos.hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    bool known = withWindow(pos.hwnd, false, [&](Window& w) {
        if (!(pos.flags & SWP_NOMOVE)) w.rect = offset(w.rect, pos.x - w.rect.left, pos.y - w.rect.top);
        if (!(pos.flags & SWP_NOSIZE)) {
            w.rect.right = w.rect.left + std::max(pos.cx, 0);
            w.rect.bottom = w.rect.top + std::max(pos.cy, 0);
        }
        if (pos.flags & SWP_SHOWWINDOW) w.style |= WS_VISIBLE;
        if (pos.flags & SWP_HIDEWINDOW) w.style &= ~WS_VISIBLE;
        pos.x = w.rect.left;
        pos.y = w.rect.top;
        pos.cx = width(w.rect);
        pos.cy = height(w.rect);
        return true;
    });
    if (!known) return;
    reportChange(pos.hwnd);
    send(pos.hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

} // namespace windowing

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (window == desktopWindow) {
        if (rect) *rect = primaryDisplay().bounds;
        return TRUE;
    }
    return withWindow(window, FALSE, [&](Window& w) {
        if (rect) *rect = screenRect(w);
        return TRUE;
    });
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (window == desktopWindow) {
        const RECT r = primaryDisplay().bounds;
        if (rect) *rect = {0, 0, width(r), height(r)};
        return TRUE;
    }
    return withWindow(window, FALSE, [&](Window& w) {
        if (rect) *rect = {0, 0, width(w.rect), height(w.rect)};
        return TRUE;
    });
}

BOOL ScreenToClient(HWND window, POINT* point) {
    return withWindow(window, FALSE, [&](Window& w) {
        POINT o = screenOrigin(w);
        if (point) *point = {point->x - o.x, point->y - o.y};
        return TRUE;
    });
}

BOOL ClientToScreen(HWND window, POINT* point) {
    return withWindow(window, FALSE, [&](Window& w) {
        POINT o = screenOrigin(w);
        if (point) *point = {point->x + o.x, point->y + o.y};
        return TRUE;
    });
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, UINT flags) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    moveWindow({window, insertAfter, x, y, width, height, flags});
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    std::lock_guard guard(table().lock);
    auto contains = [&](const Window& w) {
        RECT r = screenRect(w);
        return (w.style & WS_VISIBLE) && point.x >= r.left && point.x < r.right && point.y >= r.top &&
               point.y < r.bottom;
    };
    const auto& order = table().zOrder;
    HWND found = 0;
    for (auto it = order.rbegin(); it != order.rend() && !found; ++it)
        if (Window* w = lookup(*it); w && !isChild(*w) && contains(*w)) found = *it;
    for (bool deeper = found != 0; deeper;) {
        deeper = false;
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (Window* w = lookup(*it); w && isChild(*w) && w->parent == found && contains(*w)) {
                found = *it;
                deeper = true;
                break;
            }
    }
    return found;
}

} // namespace host
