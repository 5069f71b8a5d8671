#include "host/winsys/windows/window_table.h"

#include "host/winsys/driver.h"

namespace host::windowing {

Table& table() {
    static Table t;
    return t;
}

Window* lookup(HWND handle) {
    auto& windows = table().windows;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second.get();
}

POINT screenOrigin(const Window& w) {
    POINT p{w.rect.left, w.rect.top};
    if (isChild(w))
        if (Window* parent = lookup(w.parent)) {
            POINT o = screenOrigin(*parent);
            p = {p.x + o.x, p.y + o.y};
        }
    return p;
}

RECT screenRect(const Window& w) {
    POINT o = screenOrigin(w);
    return {o.x, o.y, o.x + width(w.rect), o.y + height(w.rect)};
}

LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
        return true;
    });
    if (known) driver().windowChanged(window, r, visible);
}

} // namespace host::windowing
