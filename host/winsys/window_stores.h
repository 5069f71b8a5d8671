#pragma once
// What the driver shows of a window. Every visible top-level window has a store of 32-bit pixels
// as large as its window rectangle, the top row first, each 0xAARRGGBB (blue, green, red and
// alpha in memory, as in a 32-bit DIB). Device contexts of the window and of the windows inside
// it draw into it (host/gdi), and hand the rectangles they changed to the driver
// (Driver::present). A layered window's store holds its premultiplied image and keeps it while
// the window is hidden. A store follows its window's size, keeping the pixels both sizes share;
// new ones are 0. Windows are drawn on their own thread, the one the driver shows them on.
#include <cstdint>
#include <vector>

#include "host/winsys/types.h"

namespace host {

struct WindowStore {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// Where a window draws: the top-level window whose store it draws into, where the window's
// (0, 0) lies in that store (its client area's, or with wholeWindow its window rectangle's),
// and the part of the store it reaches: inside the window, inside the client areas of every
// window it lies in and inside the store. The reach is empty while there is no store.
struct DrawingArea {
    HWND topLevel = 0;
    POINT origin{0, 0};
    RECT reach{0, 0, 0, 0};
};
// False for a window that does not exist.
bool windowDrawingArea(HWND window, bool wholeWindow, DrawingArea& area);

// A top-level window's pixels, valid until its size or visibility changes; null and 0 x 0 when
// it has no store.
struct StorePixels {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
StorePixels windowStorePixels(HWND topLevel);
// A copy of a top-level window's store; 0 x 0 when it has none.
WindowStore copyWindowStore(HWND topLevel);
// Tells the driver which rectangles of the store changed (store coordinates, cut to the store);
// nothing when none is left.
void presentWindowStore(HWND topLevel, std::vector<RECT> rects);

} // namespace host
