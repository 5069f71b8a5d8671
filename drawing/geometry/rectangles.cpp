/*
 * Builds, converts, moves, intersects and compares rectangles as plain values, with no state
 * between calls. Both intersection functions form the overlap first and only then apply the
 * emptiness rule to it, so disjoint and merely touching inputs end in the same stored empty value.
 * Integer moves and centres are computed in 64 bits and narrowed last.
 */
#include "drawing/geometry/rectangles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "drawing/drawing_constants.h"

namespace zt {

Rect makeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return {left, top, right, bottom};
}

RectF makeRectF(float left, float top, float right, float bottom) {
    return {left, top, right, bottom};
}

RectF makeRectFSized(float x, float y, float width, float height) {
    return {x, y, x + width, y + height};
}

RectF rectFFromRect(const Rect& rect) {
    return {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
            static_cast<float>(rect.bottom)};
}

RectF rectFFromSize(int32_t width, int32_t height) {
    return {sizeRectOrigin.x, sizeRectOrigin.y, static_cast<float>(width), static_cast<float>(height)};
}

bool offsetRectF(RectF& rect, double dx, double dy) {
    rect.left = static_cast<float>(rect.left + dx);
    rect.right = static_cast<float>(rect.right + dx);
    rect.top = static_cast<float>(rect.top + dy);
    rect.bottom = static_cast<float>(rect.bottom + dy);
    return true;
}

bool intersectRectF(RectF& out, const RectF& a, const RectF& b) {
    // A comparison with a NaN is false and takes a's side, so a NaN in b is ignored while one in a
    // reaches the overlap.
    const RectF overlap{b.left > a.left ? b.left : a.left, b.top > a.top ? b.top : a.top,
                        b.right < a.right ? b.right : a.right, b.bottom < a.bottom ? b.bottom : a.bottom};
    if (isEmptyRectF(overlap)) {
        out = emptyRectF;
        return false;
    }
    out = overlap;
    return true;
}

bool intersectRect(Rect& out, const Rect& a, const Rect& b) {
    const Rect overlap{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom)};
    // (0, 0, 10, 10) and (10, 0, 20, 10) give left 10 and right 10: touching edges share no pixel,
    // so the result is false.
    if (overlap.isEmpty()) {
        out = emptyRect;
        return false;
    }
    // Written only after both inputs were read, so out may be the same object as a or b.
    out = overlap;
    return true;
}

Rect offsetRect(const Rect& rect, int32_t dx, int32_t dy) {
    const auto moved = [](int32_t v, int32_t d) {
        // Saturation can change the size: sides 2147483640 and 2147483645 moved by 10 both end at
        // 2147483647, which leaves the rectangle empty.
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t(v) + d, INT32_MIN, INT32_MAX));
    };
    return {moved(rect.left, dx), moved(rect.top, dy), moved(rect.right, dx), moved(rect.bottom, dy)};
}

bool rectLiesInside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool isEmptyRectF(const RectF& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

bool equalRectF(const RectF& a, const RectF& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool sameRectOrBothEmpty(const Rect& a, const Rect& b) {
    const bool equal = a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    return equal || (a.isEmpty() && b.isEmpty());
}

Rect roundRectF(const RectF& rect) {
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. Sides are rounded separately,
    // so 0.4 to 1.6 becomes 0 to 2, wider than its rounded width of 1.
    const auto round = [](float v) { return static_cast<int32_t>(std::lround(v)); };
    return {round(rect.left), round(rect.top), round(rect.right), round(rect.bottom)};
}

float rectFWidth(const RectF& rect) {
    return rect.right - rect.left;
}

float rectFHeight(const RectF& rect) {
    return rect.bottom - rect.top;
}

Vec2 rectCenter(const Rect& rect) {
    // The sum of two int32 sides can need 33 bits, hence the widening; sides 1 and 4 give 2.5.
    return {static_cast<float>(static_cast<double>(int64_t(rect.left) + rect.right) * 0.5),
            static_cast<float>(static_cast<double>(int64_t(rect.top) + rect.bottom) * 0.5)};
}

} // namespace zt
