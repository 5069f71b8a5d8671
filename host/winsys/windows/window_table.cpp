/*
 * Holds the one table behind the window functions and the walks over it that turn nested window
 * rectangles into screen positions. The geometry and ancestry helpers expect the caller to hold
 * the table lock, whereas send and reportChange take it themselves and must be called without it.
 */
#include "host/winsys/windows/window_table.h"

#include "host/winsys/driver.h"

namespace host::windowing {

Table& table() {
    // Built on first use, so it is ready even for callers that run during static initialisation.
    static Table t;
    return t;
}

Window* lookup(HWND handle) {
    auto& windows = table().windows;
    // The pointer does not keep the window alive, so it must not be used after the lock is
    // released.
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second.get();
}

POINT screenOrigin(const Window& w) {
    POINT p{w.rect.left, w.rect.top};
    if (isChild(w))
        if (Window* parent = lookup(w.parent)) {
            // This recurses through clientOrigin up to the top level. A parent at 100,50 with its
            // client area at 8,30 puts a child at 5,5 on the screen at 113,85.
            POINT o = clientOrigin(*parent);
            p = {p.x + o.x, p.y + o.y};
        }
    return p;
}

RECT screenRect(const Window& w) {
    POINT o = screenOrigin(w);
    return {o.x, o.y, o.x + width(w.rect), o.y + height(w.rect)};
}

POINT clientOrigin(const Window& w) {
    POINT o = screenOrigin(w);
    return {o.x + w.client.left, o.y + w.client.top};
}

RECT clientScreenRect(const Window& w) {
    POINT o = clientOrigin(w);
    return {o.x, o.y, o.x + width(w.client), o.y + height(w.client)};
}

Window* topLevelOf(Window& w) {
    Window* top = &w;
    while (isChild(*top)) {
        Window* parent = lookup(top->parent);
        // A missing parent ends the climb, and the last window found counts as the top.
        if (!parent) break;
        top = parent;
    }
    return top;
}

bool liesWithin(const Window* w, HWND ancestor) {
    for (; w; w = isChild(*w) ? lookup(w->parent) : nullptr)
        if (w->handle == ancestor) return true;
    return false;
}

bool shown(const Window& w) {
    // One hidden ancestor hides the window, but a hidden owner does not.
    for (const Window* at = &w; at; at = isChild(*at) ? lookup(at->parent) : nullptr)
        if (!(at->style & WS_VISIBLE)) return false;
    return true;
}

LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The procedure is copied out so that the lock is free during the call; a handler that used
    // the table would otherwise block on it. The message bypasses the queue and runs on the
    // calling thread.
    WNDPROC procedure = withWindow(window, WNDPROC(nullptr), [](Window& w) { return w.procedure; });
    if (!procedure) return 0;
    return procedure(window, message, wParam, lParam);
}

void reportChange(HWND window) {
    RECT r{};
    bool visible = false;
    bool known = withWindow(window, false, [&](Window& w) {
        r = screenRect(w);
        visible = (w.style & WS_VISIBLE) != 0;
        fitStore(w);
        return true;
    });
    // The driver is called after the lock is released, with values copied under it.
    if (known) driver().windowChanged(window, r, visible);
}

} // namespace host::windowing
