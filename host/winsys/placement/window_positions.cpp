/*
 * Applies changes of position, size, visibility and z-order to windows, and answers where they are
 * and which one is under a point. The changes run through moveWindow: it announces the change,
 * edits the window's record, recomputes the client area if needed, repaints, reports the outcome
 * and last settles the activation. The queries read the rectangles it leaves, turned into screen
 * or client coordinates.
 */
#include "host/winsys/windows.h"

#include <algorithm>

#include "host/winsys/driver.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace windowing {

void moveWindow(WINDOWPOS pos) {
    // The message carries the address of this function's own copy, so what a handler changes in it
    // is what gets applied below.
    send(pos.hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    RECT oldRect{}, oldClient{};
    bool wasShown = false, wasVisible = false, topLevel = false;
    bool known = withWindow(pos.hwnd, false, [&](Window& w) {
        oldRect = w.rect;
        oldClient = w.client;
        wasShown = shown(w);
        wasVisible = (w.style & WS_VISIBLE) != 0;
        topLevel = !isChild(w);
        // Moving comes before sizing because the new right and bottom are counted from the new
        // left and top: (10,10,110,60) moved to 30,20 at 200 by 100 becomes (30,20,130,70), then
        // (30,20,230,120).
        if (!(pos.flags & SWP_NOMOVE)) w.rect = offset(w.rect, pos.x - w.rect.left, pos.y - w.rect.top);
        if (!(pos.flags & SWP_NOSIZE)) {
            w.rect.right = w.rect.left + std::max(pos.cx, 0);
            w.rect.bottom = w.rect.top + std::max(pos.cy, 0);
        }
        if (pos.flags & SWP_SHOWWINDOW) w.style |= WS_VISIBLE;
        if (pos.flags & SWP_HIDEWINDOW) w.style &= ~WS_VISIBLE;
        if (!(pos.flags & SWP_NOZORDER)) placeInZOrder(w, pos.hwndInsertAfter);
        // Puts the real rectangle back into pos. A caller passing SWP_NOSIZE with zeros would
        // otherwise seem to have resized the window, and WM_WINDOWPOSCHANGED would carry the
        // zeros.
        pos.x = w.rect.left;
        pos.y = w.rect.top;
        pos.cx = width(w.rect);
        pos.cy = height(w.rect);
        return true;
    });
    if (!known) return;
    const bool resized = pos.cx != width(oldRect) || pos.cy != height(oldRect);
    const bool reframed = resized || (pos.flags & SWP_FRAMECHANGED);
    if (reframed) recalculateClient(pos.hwnd, oldRect, oldClient);
    reportChange(pos.hwnd);
    if (repaintAfterMove(pos.hwnd, oldRect, wasShown, reframed, !(pos.flags & SWP_NOREDRAW)))
        send(pos.hwnd, WM_NCPAINT, 1, 0);
    send(pos.hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // Hiding goes by the visibility from before the change. For activating it is asked afresh,
    // since the handlers called above may have hidden or destroyed the window.
    if (wasVisible && (pos.flags & SWP_HIDEWINDOW))
        passActivationOn(pos.hwnd);
    else if (topLevel && !(pos.flags & SWP_NOACTIVATE) && IsWindowVisible(pos.hwnd))
        activate(pos.hwnd, WA_ACTIVE);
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
        if (rect) *rect = {0, 0, width(w.client), height(w.client)};
        return TRUE;
    });
}

BOOL ScreenToClient(HWND window, POINT* point) {
    // With the client origin at 100,50 the screen point 130,70 becomes 30,20.
    return withWindow(window, FALSE, [&](Window& w) {
        POINT o = clientOrigin(w);
        if (point) *point = {point->x - o.x, point->y - o.y};
        return TRUE;
    });
}

BOOL ClientToScreen(HWND window, POINT* point) {
    return withWindow(window, FALSE, [&](Window& w) {
        POINT o = clientOrigin(w);
        if (point) *point = {point->x + o.x, point->y + o.y};
        return TRUE;
    });
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, UINT flags) {
    // moveWindow answers nothing, so an unknown handle has to be caught here for the caller to get
    // its error.
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    moveWindow({window, insertAfter, x, y, width, height, flags});
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    std::lock_guard guard(table().lock);
    auto inside = [&](const RECT& r) {
        return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
    };
    // The window's own style bit is enough, since the search reaches a child only through parents
    // that passed the same test.
    auto contains = [&](const Window& w) { return (w.style & WS_VISIBLE) && inside(screenRect(w)); };
    const auto& order = table().zOrder;
    HWND found = 0;
    for (auto it = order.rbegin(); it != order.rend() && !found; ++it)
        if (Window* w = lookup(*it); w && !isChild(*w) && contains(*w)) found = *it;
    // Children are cut to their parent's client area.
    for (bool deeper = found != 0 && inside(clientScreenRect(*lookup(found))); deeper;) {
        // Stays false when no child holds the point, which ends the descent at the window found so
        // far.
        deeper = false;
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (Window* w = lookup(*it); w && isChild(*w) && w->parent == found && contains(*w)) {
                found = *it;
                deeper = inside(clientScreenRect(*w));
                break;
            }
    }
    return found;
}

} // namespace host
