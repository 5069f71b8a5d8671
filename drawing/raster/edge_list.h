#pragma once
// The edges of the figures being filled, in sixteenths of a pixel. Each line between two points
// becomes one edge kept from its upper end, with the direction it was drawn in; figures are closed
// back to their first point when the next one starts and at the end. finish() orders the edges by
// their upper ends for the scan converter.
#include <cstdint>
#include <vector>

#include "drawing/geometry/vectors.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"

namespace zt {

class EdgeList;

// A point in sixteenths of a pixel.
struct SubpixelPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Per coordinate: rint(v * 16), ties to even; beyond the bounds in drawing_constants.h the
// saturated values -0x7FFFFFFF and 0x7FFFFFFF (NaN counts as 0).
SubpixelPoint toSubpixel(Vec2 point);

// One line from its upper end (startX, startY). height counts the sub-scanlines it spans, negative
// when it was drawn upward; dx is the change of x per sub-scanline. The height is held in 64 bits:
// two saturated ends are 2^32 - 2 sub-scanlines apart.
struct Edge {
    int32_t startX = 0;
    int32_t startY = 0;
    int64_t height = 0;
    float dx = 0;
};

// Receives each run of covered pixels of a finished row: cells is indexed by pixel column and
// holds coverage 1..256 for every column of firstX..lastX (inclusive).
using SpanCallback = void (*)(void* context, EdgeList* edgeList, int32_t row, int32_t firstX, int32_t lastX,
                              const uint16_t* cells);

class EdgeList : public RefCountedObject {
public:
    static Ref<EdgeList> create();

    // No open figure and no edges.
    void clear();
    // Closes the open figure, if any, and starts a new one at point.
    void moveTo(Vec2 point);
    // A line from the current point; only inside an open figure.
    void lineTo(Vec2 point);
    // Closes the open figure and orders the edges by startY, equal ones in the order they were
    // added. Nothing when there is no open figure.
    void finish();

    int32_t edgeCount() const { return edgeCount_; }
    const Edge* edges() const { return edgeArray_.data(); }
    int32_t edgeCapacity() const { return static_cast<int32_t>(edgeArray_.size()); }
    // Edge indices sorted by finish().
    const int32_t* order() const { return order_.data(); }
    bool isFinished() const { return finished_; }
    SubpixelPoint current() const { return current_; }

    bool evenOdd() const { return evenOdd_; }
    void setEvenOdd(bool evenOdd) { evenOdd_ = evenOdd; }
    SpanCallback spanCallback() const { return spanCallback_; }
    void* spanContext() const { return spanContext_; }
    void setSpanCallback(SpanCallback callback, void* context) {
        spanCallback_ = callback;
        spanContext_ = context;
    }

private:
    EdgeList() = default;

    std::vector<Edge> edgeArray_;
    int32_t edgeCount_ = 0;
    bool finished_ = true;
    Vec2 figureStart_;
    SubpixelPoint current_;
    std::vector<int32_t> order_;
    std::vector<int64_t> keys_;
    bool evenOdd_ = false;
    SpanCallback spanCallback_ = nullptr;
    void* spanContext_ = nullptr;
};

} // namespace zt
