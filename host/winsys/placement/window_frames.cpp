// The frames of windows: the client area inside a window's rectangle, and what each part of the
// window is to the pointer. A frame is what the style bits ask for: a sizing frame, a dialog
// frame or a caption give the driver's frame width on every side, a plain border one pixel, and
// a caption adds the caption height above the client area. Minimised windows have no client area.
#include <algorithm>

#include "host/winsys/driver.h"
#include "host/winsys/windows/default_handlers.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace {

struct Frame {
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t caption = 0;
    bool sizing = false;
};

Frame frameOf(DWORD style, const FrameMetrics& metrics) {
    Frame f;
    f.sizing = (style & WS_THICKFRAME) != 0;
    if (f.sizing || style & WS_DLGFRAME) {
        f.cx = metrics.cxFrame;
        f.cy = metrics.cyFrame;
    } else if (style & WS_BORDER) {
        f.cx = f.cy = 1;
    }
    if ((style & WS_CAPTION) == WS_CAPTION) f.caption = metrics.cyCaption;
    return f;
}

// Inside widths on the left, top, right and bottom.
RECT inside(const RECT& r, const RECT& widths, DWORD style) {
    RECT c{r.left + widths.left, r.top + widths.top, r.right - widths.right, r.bottom - widths.bottom};
    if (style & WS_MINIMIZE) return {c.left, c.top, c.left, c.top};
    c.right = std::max(c.right, c.left);
    c.bottom = std::max(c.bottom, c.top);
    return c;
}

bool contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

namespace windowing {

RECT clientInside(const RECT& windowRect, DWORD style) {
    const Frame f = frameOf(style, driver().frameMetrics());
    return inside(windowRect, {f.cx, f.cy + f.caption, f.cx, f.cy}, style);
}

void recalculateClient(HWND window, const RECT& oldRect, const RECT& oldClient) {
    RECT now{};
    if (!withWindow(window, false, [&](Window& w) {
            now = w.rect;
            return true;
        }))
        return;
    NCCALCSIZE_PARAMS params{{now, oldRect, offset(oldClient, oldRect.left, oldRect.top)}, nullptr};
    send(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    withWindow(window, false, [&](Window& w) {
        RECT c = offset(params.rgrc[0], -w.rect.left, -w.rect.top);
        c.right = std::max(c.right, c.left);
        c.bottom = std::max(c.bottom, c.top);
        w.client = c;
        return true;
    });
}

LRESULT defaultCalcSize(HWND window, WPARAM wParam, LPARAM lParam) {
    auto* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    if (!rect) return 0;
    const DWORD style = withWindow(window, DWORD(0), [](Window& w) { return w.style; });
    RECT widths;
    *rect = driver().windowFrame(window, widths) ? inside(*rect, widths, style) : clientInside(*rect, style);
    return 0;
}

LRESULT defaultHitTest(HWND window, LPARAM lParam) {
    const POINT p{static_cast<int16_t>(LOWORD(static_cast<uint64_t>(lParam))),
                  static_cast<int16_t>(HIWORD(static_cast<uint64_t>(lParam)))};
    const FrameMetrics metrics = driver().frameMetrics();
    return withWindow(window, HTNOWHERE, [&](Window& w) {
        const RECT r = screenRect(w);
        if (!contains(r, p)) return HTNOWHERE;
        if (contains(clientScreenRect(w), p)) return HTCLIENT;
        const Frame f = frameOf(w.style, metrics);
        const bool left = p.x < r.left + f.cx, right = p.x >= r.right - f.cx;
        const bool top = p.y < r.top + f.cy, bottom = p.y >= r.bottom - f.cy;
        if (!left && !right && !top && !bottom) return f.caption ? HTCAPTION : HTBORDER;
        if (!f.sizing) return HTBORDER;
        // The sizing corners reach along each edge as far as the caption and the frame together.
        const int32_t reach = f.caption + std::max(f.cx, f.cy);
        const bool nearLeft = p.x < r.left + reach, nearRight = p.x >= r.right - reach;
        const bool nearTop = p.y < r.top + reach, nearBottom = p.y >= r.bottom - reach;
        if (top) return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
        if (bottom) return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left) return nearTop ? HTTOPLEFT : nearBottom ? HTBOTTOMLEFT : HTLEFT;
        return nearTop ? HTTOPRIGHT : nearBottom ? HTBOTTOMRIGHT : HTRIGHT;
    });
}

} // namespace windowing

} // namespace host
