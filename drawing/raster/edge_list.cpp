/*
 * Collects figures as a list of edges that are not horizontal and sorts them by their upper ends.
 * Points are rounded to sixteenths as they arrive, and current_ carries the last one so that each
 * line continues from it. The expected order is clear(), then moveTo() and lineTo() for each
 * figure, then finish(); finished_ records whether a figure is open. The storage only grows:
 * edgeCount_, not the size of the array, says which edges are valid.
 */
#include "drawing/raster/edge_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "drawing/drawing_constants.h"
#include "drawing/geometry/fixed_point.h"
#include "foundation/core/assert.h"
#include "foundation/core/ref.h"

namespace zt {

namespace {

constexpr int32_t firstEdgeCapacity = 16;
constexpr int32_t saturatedSubpixel = std::numeric_limits<int32_t>::max();

int32_t toSubpixelCoordinate(float v) {
    if (std::isnan(v)) return 0;
    if (v < subpixelLowerBound) return -saturatedSubpixel;
    if (v > subpixelUpperBound) return saturatedSubpixel;
    // Within the bounds v * 16 is exact and far below 2^51.
    return static_cast<int32_t>(roundHalfEven(double(v) * 16));
}

} // namespace

SubpixelPoint toSubpixel(Vec2 point) {
    return {toSubpixelCoordinate(point.x), toSubpixelCoordinate(point.y)};
}

Ref<EdgeList> EdgeList::create() {
    return Ref<EdgeList>::adopt(new EdgeList);
}

void EdgeList::clear() {
    edgeCount_ = 0;
    finished_ = true;
}

void EdgeList::moveTo(Vec2 point) {
    if (finished_)
        finished_ = false;
    else
        lineTo(figureStart_);
    figureStart_ = point;
    current_ = toSubpixel(point);
}

void EdgeList::lineTo(Vec2 point) {
    ZT_ASSERT(!finished_, "edge list line without an open figure");
    const SubpixelPoint v = toSubpixel(point);
    const int32_t capacity = edgeCapacity();
    if (edgeCount_ >= capacity) {
        if (capacity > std::numeric_limits<int32_t>::max() / 2) throw std::bad_alloc();
        const int32_t grown = capacity == 0 ? firstEdgeCapacity : capacity * 2;
        ZT_ASSERT(edgeCount_ < grown, "edge count beyond its storage");
        edgeArray_.resize(static_cast<size_t>(grown));
    }
    Edge& edge = edgeArray_[static_cast<size_t>(edgeCount_)];
    const int64_t height = int64_t(v.y) - current_.y;
    // Drawn upward from (16, 32) to (48, 0), an edge is kept from (48, 0) with height -32 and dx
    // (16 - 48) / 32 = -1: x falls by 1 with each step down.
    if (height < 0) {
        edge.startX = v.x;
        edge.startY = v.y;
        edge.dx = static_cast<float>(double(int64_t(current_.x) - v.x) / double(int64_t(current_.y) - v.y));
    } else {
        edge.startX = current_.x;
        edge.startY = current_.y;
        edge.dx =
            height == 0 ? zeroHeightEdgeDx : static_cast<float>(double(int64_t(v.x) - current_.x) / double(height));
    }
    edge.height = height;
    current_ = v;
    // A line along a sub-scanline crosses none of them.
    if (height != 0) ++edgeCount_;
}

void EdgeList::finish() {
    if (finished_) return;
    lineTo(figureStart_);
    // By startY, then by index: a total order, so any sort gives it. Sorting the two as one
    // 64-bit key keeps the comparisons inline.
    keys_.resize(static_cast<size_t>(edgeCount_));
    // An edge with startY -1 and index 2 gets the key -4294967294; its low 32 bits are 2 again, so
    // the index survives a negative startY.
    for (int32_t i = 0; i < edgeCount_; ++i)
        keys_[static_cast<size_t>(i)] =
            int64_t(edgeArray_[static_cast<size_t>(i)].startY) * (int64_t(1) << 32) + int64_t(i);
    std::sort(keys_.begin(), keys_.end());
    order_.resize(static_cast<size_t>(edgeCount_));
    for (int32_t i = 0; i < edgeCount_; ++i)
        order_[static_cast<size_t>(i)] = static_cast<int32_t>(keys_[static_cast<size_t>(i)] & 0xFFFFFFFF);
    finished_ = true;
}

} // namespace zt
