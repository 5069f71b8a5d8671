/*
 * Keeps the pixels of top-level windows and maps drawing into them. A child has no store:
 * windowDrawingArea gives its place and visible limits within its top-level window's store.
 * fitStore matches the store to the window's size, and presentWindowStore hands changed parts to
 * the driver.
 */
#include "host/winsys/window_stores.h"

#include <algorithm>
#include <utility>

#include "host/winsys/driver.h"
#include "host/winsys/rectangles.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace {

// Larger windows get no store: nothing is drawn into them rather than gigabytes allocated.
constexpr int32_t maxStoreSide = 16384;

RECT shifted(RECT r, POINT by) {
    return offset(r, -by.x, -by.y);
}

} // namespace

namespace windowing {

// A layered window keeps its store while hidden; another window loses its image when it is no
// longer visible.
void fitStore(Window& w) {
    WindowStore& store = w.store;
    const int32_t wide = width(w.rect), high = height(w.rect);
    const bool keeps = !isChild(w) && (w.style & WS_VISIBLE || w.exStyle & WS_EX_LAYERED) && wide > 0 && high > 0 &&
                       wide <= maxStoreSide && high <= maxStoreSide;
    if (!keeps) {
        store = WindowStore{};
        return;
    }
    if (store.width == wide && store.height == high) return;
    std::vector<uint32_t> pixels(static_cast<std::size_t>(wide) * static_cast<std::size_t>(high));
    const int32_t sharedWidth = std::min(wide, store.width);
    // Row starts differ between the two widths, so rows are copied one by one. Going from 100x50
    // to 120x40 copies 100 pixels in each of 40 rows and leaves the 20 new columns zero.
    for (int32_t y = 0; y < std::min(high, store.height); ++y)
        std::copy_n(store.pixels.begin() + static_cast<std::ptrdiff_t>(y) * store.width, sharedWidth,
                    pixels.begin() + static_cast<std::ptrdiff_t>(y) * wide);
    store = {wide, high, std::move(pixels)};
}

} // namespace windowing

bool windowDrawingArea(HWND window, bool wholeWindow, DrawingArea& area) {
    return withWindow(window, false, [&](Window& w) {
        Window& top = *topLevelOf(w);
        const POINT storeOrigin = screenOrigin(top);
        const POINT origin = wholeWindow ? screenOrigin(w) : clientOrigin(w);
        area.topLevel = top.handle;
        // Origins are relative to the store's corner: a client area at screen (130,150) in a
        // top-level window at (100,100) gets (30,50).
        area.origin = {origin.x - storeOrigin.x, origin.y - storeOrigin.y};
        RECT reach = shifted(wholeWindow ? screenRect(w) : clientScreenRect(w), storeOrigin);
        // Each ancestor's client area, up to and including the top-level window's, cuts the reach;
        // once empty it stays empty.
        for (Window* at = isChild(w) ? lookup(w.parent) : nullptr; at;
             at = isChild(*at) ? lookup(at->parent) : nullptr) {
            const RECT client = shifted(clientScreenRect(*at), storeOrigin);
            IntersectRect(&reach, &reach, &client);
        }
        const RECT store{0, 0, top.store.width, top.store.height};
        IntersectRect(&area.reach, &reach, &store);
        return true;
    });
}

// The pointer leads into the window's own store, so it is invalid once fitStore replaces or drops
// the pixels. copyWindowStore gives an independent copy.
StorePixels windowStorePixels(HWND topLevel) {
    return withWindow(topLevel, StorePixels{}, [](Window& w) {
        WindowStore& s = w.store;
        return s.pixels.empty() ? StorePixels{} : StorePixels{s.pixels.data(), s.width, s.height};
    });
}

WindowStore copyWindowStore(HWND topLevel) {
    return withWindow(topLevel, WindowStore{}, [](Window& w) { return w.store; });
}

void presentWindowStore(HWND topLevel, std::vector<RECT> rects) {
    const StorePixels store = windowStorePixels(topLevel);
    const RECT all{0, 0, store.width, store.height};
    // Without a store the bounds are empty, so every rectangle drops out and the driver is not
    // called.
    for (RECT& r : rects) IntersectRect(&r, &r, &all);
    std::erase_if(rects, [](const RECT& r) { return IsRectEmpty(&r); });
    if (!rects.empty()) driver().present(topLevel, rects);
}

} // namespace host
