// The z-order: every window in one list, the bottom first. Siblings keep their order among
// themselves; of the top-level windows, the topmost ones (WS_EX_TOPMOST) stay above the others.
#include <algorithm>

#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace {

bool topmost(const Window& w) {
    return !isChild(w) && (w.exStyle & WS_EX_TOPMOST);
}

bool sameGroup(const Window& a, const Window& b) {
    if (isChild(a) || isChild(b)) return isChild(a) && isChild(b) && a.parent == b.parent;
    return topmost(a) == topmost(b);
}

// Where the top of the window's group is: the end for children and topmost windows, below the
// lowest topmost window for the other top-level windows.
std::vector<HWND>::iterator topOfGroup(std::vector<HWND>& order, const Window& w) {
    if (isChild(w) || topmost(w)) return order.end();
    return std::find_if(order.begin(), order.end(), [](HWND h) {
        const Window* other = lookup(h);
        return other && topmost(*other);
    });
}

} // namespace

namespace windowing {

void placeInZOrder(Window& w, HWND insertAfter) {
    std::vector<HWND>& order = table().zOrder;
    std::erase(order, w.handle);
    if (!isChild(w)) {
        if (insertAfter == HWND_TOPMOST) w.exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM) w.exStyle &= ~WS_EX_TOPMOST;
    }
    if (insertAfter == HWND_BOTTOM) {
        order.insert(order.begin(), w.handle);
        return;
    }
    const Window* above = insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST
                              ? nullptr
                              : lookup(insertAfter);
    if (!above || above == &w) {
        order.insert(topOfGroup(order, w), w.handle);
        return;
    }
    // Below the window named; next to a topmost window a top-level window becomes topmost.
    if (!isChild(w)) w.exStyle = (w.exStyle & ~WS_EX_TOPMOST) | (topmost(*above) ? WS_EX_TOPMOST : 0);
    order.insert(std::find(order.begin(), order.end(), insertAfter), w.handle);
}

bool onTop(const Window& w) {
    const std::vector<HWND>& order = table().zOrder;
    auto at = std::find(order.begin(), order.end(), w.handle);
    if (at == order.end()) return false;
    return std::none_of(at + 1, order.end(), [&](HWND h) {
        const Window* other = lookup(h);
        return other && sameGroup(*other, w);
    });
}

} // namespace windowing

} // namespace host
