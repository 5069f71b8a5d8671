/*
 * Lets a window's context draw into the store of its top-level window. The window's place and
 * reach are asked for afresh on each call instead of being kept, so a context follows a window
 * that moves while it is held. Drawing code reports its rectangles to touched, which gathers them
 * in store coordinates until present hands them over.
 */
#include <algorithm>
#include <memory>

#include "host/gdi/objects.h"
#include "host/kernel/errors.h"
#include "host/winsys/rectangles.h"
#include "host/winsys/window_stores.h"
#include "host/winsys/windows.h"

namespace host {

namespace {

// More changed rectangles than this are handed over as the one around them all.
constexpr std::size_t maxChangedRects = 16;

DrawingArea areaOf(HWND window, bool wholeWindow) {
    DrawingArea area;
    windowDrawingArea(window, wholeWindow, area);
    return area;
}

} // namespace

HDC makeWindowContext(HWND window, bool wholeWindow, bool painting) {
    if (!IsWindow(window) || window == GetDesktopWindow()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return addGdiObject(std::make_unique<WindowContext>(window, wholeWindow, painting));
}

// Refills the one view_ member, so an earlier pointer shows the newest store. The surface is never
// null, but its bits are null when the store has no pixels, and callers must test that.
PixelSurface* WindowContext::surface() {
    const StorePixels store = windowStorePixels(areaOf(window, wholeWindow).topLevel);
    view_.width = store.width;
    view_.height = store.height;
    view_.bitCount = 32;
    view_.stride = static_cast<int64_t>(store.width) * 4;
    view_.bottomUp = false;
    view_.bits = reinterpret_cast<uint8_t*>(store.pixels);
    view_.redMask = 0xFF0000;
    view_.greenMask = 0x00FF00;
    view_.blueMask = 0x0000FF;
    return &view_;
}

RECT WindowContext::visibleArea() {
    const DrawingArea area = areaOf(window, wholeWindow);
    if (IsRectEmpty(&area.reach)) return {0, 0, 0, 0};
    // Shifts from store to context coordinates: a reach from (8, 31) to (208, 131) with origin (8,
    // 31) becomes (0, 0) to (200, 100).
    return {area.reach.left - area.origin.x, area.reach.top - area.origin.y, area.reach.right - area.origin.x,
            area.reach.bottom - area.origin.y};
}

POINT WindowContext::origin() const {
    POINT p{0, 0};
    if (wholeWindow) {
        RECT r{};
        GetWindowRect(window, &r);
        return {r.left, r.top};
    }
    ClientToScreen(window, &p);
    return p;
}

POINT WindowContext::surfaceOffset() {
    return areaOf(window, wholeWindow).origin;
}

void WindowContext::touched(const RECT& rect) {
    const POINT o = surfaceOffset();
    const RECT inStore{rect.left + o.x, rect.top + o.y, rect.right + o.x, rect.bottom + o.y};
    if (IsRectEmpty(&inStore)) return;
    // A rectangle inside one already kept adds nothing.
    for (const RECT& kept : changed_) {
        RECT both;
        if (UnionRect(&both, &kept, &inStore) && both == kept) return;
    }
    changed_.push_back(inStore);
    // The 17th rectangle folds the list into a single one, which may cover areas that were not
    // drawn.
    if (changed_.size() > maxChangedRects) {
        RECT all{0, 0, 0, 0};
        for (const RECT& r : changed_) UnionRect(&all, &all, &r);
        changed_ = {all};
    }
}

void WindowContext::present() {
    if (changed_.empty()) return;
    presentWindowStore(areaOf(window, wholeWindow).topLevel, std::move(changed_));
    // A moved-from vector has no promised content, so clearing it makes a second call find nothing
    // to present.
    changed_.clear();
}

} // namespace host
