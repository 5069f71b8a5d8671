// What the default procedure does through the graphics layer: painting, erasing with the class
// brush, and the cursor over each part of a window.
#include <mutex>

#include "host/winsys/graphics_layer.h"
#include "host/winsys/messages.h"
#include "host/winsys/painting.h"
#include "host/winsys/windows/default_handlers.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace {

// The lock guards the whole set of callbacks, so a replacement is never seen half done.
struct LayerSlot {
    std::mutex lock;
    GraphicsLayer layer;
};

LayerSlot& slot() {
    static LayerSlot s;
    return s;
}

// Returns a copy, so callbacks run without the lock and may themselves call setGraphicsLayer.
GraphicsLayer currentLayer() {
    std::lock_guard guard(slot().lock);
    return slot().layer;
}

// Opposite edges and corners share a resize cursor, for example HTTOPLEFT and HTBOTTOMRIGHT; every
// other part gets the arrow.
uintptr_t cursorOfHit(LRESULT hit) {
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return IDC_SIZENESW;
    default:
        return IDC_ARROW;
    }
}

} // namespace

void setGraphicsLayer(const GraphicsLayer& layer) {
    std::lock_guard guard(slot().lock);
    slot().layer = layer;
}

bool iconPixels(HICON icon, CursorShape& shape) {
    const GraphicsLayer layer = currentLayer();
    return icon && layer.iconPixels && layer.iconPixels(icon, shape);
}

namespace windowing {

LRESULT defaultPaint(HWND window) {
    const GraphicsLayer layer = currentLayer();
    // The paint callback is optional; without it the update region is still taken.
    if (layer.paint)
        layer.paint(window);
    else
        takeUpdateRegion(window, nullptr, nullptr);
    return 0;
}

LRESULT defaultErase(HWND window, WPARAM dc) {
    const GraphicsLayer layer = currentLayer();
    const HBRUSH brush = withWindow(window, HBRUSH(0), [](Window& w) { return w.windowClass->record.hbrBackground; });
    // Answers 0, meaning not erased, when there is no class brush, no device context or no erase
    // callback.
    if (!brush || !dc || !layer.erase) return 0;
    return layer.erase(static_cast<HDC>(dc), brush) ? 1 : 0;
}

// Asks the parent first and stops if it answers non-zero. When parents pass the message on to this
// default, the question climbs to the outermost one before any window uses its own cursor.
LRESULT defaultSetCursor(HWND window, WPARAM wParam, LPARAM lParam) {
    HWND parent = 0;
    HCURSOR classCursor = 0;
    if (!withWindow(window, false, [&](Window& w) {
            parent = isChild(w) ? w.parent : 0;
            classCursor = w.windowClass->record.hCursor;
            return true;
        }))
        return FALSE;
    // A parent may set the cursor for the windows inside it.
    if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    const GraphicsLayer layer = currentLayer();
    // The hit code is the signed low word, so 0xFFFE has to become -2 and not 65534.
    const auto hit = static_cast<int16_t>(LOWORD(static_cast<uint64_t>(lParam)));
    HCURSOR cursor = 0;
    if (hit == HTCLIENT)
        cursor = classCursor;
    else if (layer.systemCursor)
        cursor = layer.systemCursor(cursorOfHit(hit));
    // A class without a cursor ends here over the client area, leaving the current cursor as it
    // is.
    if (!cursor || !layer.setCursor) return FALSE;
    layer.setCursor(cursor);
    return TRUE;
}

} // namespace windowing

} // namespace host
