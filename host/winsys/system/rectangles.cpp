/*
 * Rectangle tests and combinations that treat a null rectangle, or one without positive width and
 * height, as empty, and write the result only after reading both inputs, so dest may be one of
 * them.
 */
#include "host/winsys/rectangles.h"

#include <algorithm>

namespace host {

BOOL IsRectEmpty(const RECT* rect) {
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    // Spans 0 to 10 and 20 to 30 give left 20 and right 10, which is inverted and so counts as
    // empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
        *dest = {0, 0, 0, 0};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    const bool aEmpty = IsRectEmpty(a);
    const bool bEmpty = IsRectEmpty(b);
    if (aEmpty && bEmpty) {
        *dest = {0, 0, 0, 0};
        return FALSE;
    }
    // An empty side must not take part: its coordinates would stretch the result.
    if (aEmpty || bEmpty) {
        *dest = aEmpty ? *b : *a;
        return TRUE;
    }
    *dest = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
             std::max(a->bottom, b->bottom)};
    return TRUE;
}

} // namespace host
