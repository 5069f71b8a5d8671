/*
 * Collects non-empty rectangles and tests a point against them until one contains it, with left
 * and top inclusive, right and bottom exclusive.
 */
#include "drawing/glyphs/rect_list.h"

#include <algorithm>

namespace zt {

int32_t RectList::add(const Rect& rect) {
    if (rect.isEmpty()) return -1;
    rects_.push_back(rect);
    return count() - 1;
}

bool RectList::containsPoint(int32_t x, int32_t y) const {
    return std::any_of(rects_.begin(), rects_.end(),
                       [&](const Rect& r) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; });
}

} // namespace zt
