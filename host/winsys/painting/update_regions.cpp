/*
 * Collects what each window has to repaint and gives it out for painting. Changes to a window and
 * calls of InvalidateRect grow its update rectangle through invalidate; windowToPaint lets the
 * message queue find a window with a rectangle left. Painting ends when takeUpdateRegion or a
 * covering ValidateRect empties it. Until then the same window keeps being found.
 */
#include "host/winsys/painting.h"

#include "host/winsys/rectangles.h"
#include "host/winsys/window_stores.h"
#include "host/winsys/windows.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace windowing {

void invalidate(Window& w, const RECT& rect, bool erase) {
    if (!shown(w)) return;
    const RECT client{0, 0, width(w.client), height(w.client)};
    RECT part;
    // The rectangle is cut to the client area first, so callers can pass the full integer range to
    // mean everything.
    if (!IntersectRect(&part, &rect, &client)) return;
    // The result is one bounding rectangle: {0,0,10,10} joined with {50,50,60,60} gives
    // {0,0,60,60}, including the space between.
    UnionRect(&w.update, &w.update, &part);
    w.eraseUpdate = w.eraseUpdate || erase;
}

// Answers whether the frame needs painting, which is left to the caller. Without redraw nothing is
// invalidated or presented.
bool repaintAfterMove(HWND window, const RECT& oldRect, bool wasShown, bool reframed, bool redraw) {
    const RECT all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    bool framePaint = false, presentLayered = false;
    RECT storeRect{};
    withWindow(window, false, [&](Window& w) {
        const bool nowShown = shown(w);
        const bool layered = !isChild(w) && (w.exStyle & WS_EX_LAYERED);
        const bool moved = w.rect.left != oldRect.left || w.rect.top != oldRect.top;
        if (!redraw) return true;
        if (nowShown && (!wasShown || reframed)) {
            // A layered window shows the image it holds; the others paint themselves anew.
            if (layered) {
                presentLayered = true;
                storeRect = {0, 0, w.store.width, w.store.height};
            } else {
                invalidate(w, all, true);
                framePaint = true;
            }
        }
        if (isChild(w) && wasShown && (!nowShown || moved || reframed)) {
            // The parent must repaint the place the child left, so oldRect has to be in the
            // parent's client coordinates. A child still shown repaints whole at its new place.
            if (Window* parent = lookup(w.parent)) invalidate(*parent, oldRect, true);
            if (nowShown) invalidate(w, all, true);
        }
        return true;
    });
    if (presentLayered) presentWindowStore(window, {storeRect});
    return framePaint;
}

// The first match in z-order wins. A window hidden after it was invalidated can still hold a
// region, hence the test for shown. The caller holds the table's lock, as take does.
HWND windowToPaint(DWORD thread, HWND only) {
    for (HWND h : table().zOrder)
        if (Window* w = lookup(h);
            w && (!only || h == only) && w->thread == thread && !w->destroying && !IsRectEmpty(&w->update) && shown(*w))
            return h;
    return 0;
}

} // namespace windowing

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    const RECT all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    if (window == 0) {
        std::lock_guard guard(table().lock);
        for (auto& [handle, w] : table().windows) invalidate(*w, all, erase != FALSE);
        return TRUE;
    }
    return withWindow(window, FALSE, [&](Window& w) {
        invalidate(w, rect ? *rect : all, erase != FALSE);
        return TRUE;
    });
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    return withWindow(window, FALSE, [&](Window& w) {
        RECT left;
        // Nothing of the region is outside the rectangle: it is all painted.
        if (!rect || (UnionRect(&left, rect, &w.update) && left == *rect)) {
            w.update = {0, 0, 0, 0};
            w.eraseUpdate = false;
        }
        return TRUE;
    });
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
    return withWindow(window, FALSE, [&](Window& w) {
        if (rect) *rect = w.update;
        return IsRectEmpty(&w.update) ? FALSE : TRUE;
    });
}

BOOL UpdateWindow(HWND window) {
    RECT update;
    if (!IsWindow(window)) return FALSE;
    if (GetUpdateRect(window, &update, FALSE)) send(window, WM_PAINT, 0, 0);
    return TRUE;
}

// Region and erase flag are copied and cleared in one step, so an invalidation made during the
// painting starts a new region and brings another WM_PAINT.
BOOL takeUpdateRegion(HWND window, RECT* rect, bool* erase) {
    return withWindow(window, FALSE, [&](Window& w) {
        if (rect) *rect = w.update;
        if (erase) *erase = w.eraseUpdate && !IsRectEmpty(&w.update);
        w.update = {0, 0, 0, 0};
        w.eraseUpdate = false;
        return TRUE;
    });
}

} // namespace host
