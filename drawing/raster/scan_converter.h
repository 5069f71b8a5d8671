#pragma once
// Turns an edge list into coverage: each pixel row is swept by 16 sub-scanlines; on each one the
// crossings of the active edges are put in order and the inside spans (even-odd or non-zero)
// add their exact widths in sixteenths to one cell per pixel column. A finished row hands its
// runs of covered cells, 1..256 each, to the edge list's span callback.
//
// The cells of a row are gathered as differences from one column to the next, so that a span
// costs a few additions whatever its width, and a row is expanded once, as stretches of equal
// coverage, when it is flushed; the callback still gets every cell of its run. Sub-scanlines on
// which no edge starts or ends and the crossings keep their order are swept together: the inside
// spans then begin and end at the same edges on each, so each edge adds its crossings once.
#include <cstdint>
#include <vector>

#include "drawing/raster/edge_list.h"
#include "foundation/containers/sorting.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"

namespace zt {

// Columns [start, end) of one coverage.
struct CoverageStretch {
    int32_t start = 0;
    int32_t end = 0;
    int32_t coverage = 0;
};

class ScanConverter : public RefCountedObject {
public:
    static Ref<ScanConverter> create();

    // Finishes the list and converts it over width x height pixels. Nothing without a span
    // callback or without edges.
    void run(EdgeList* list, int32_t width, int32_t height);

    // Starts the crossings of a sub-scanline: no span yet, winding 0.
    void startSpans() {
        spanStart_ = 0;
        winding_ = 0;
    }
    // The span [spanStart, min(x, xLimit)) is added when the winding before this crossing is
    // inside; then the winding moves by direction. False from the first crossing at or beyond
    // the right end.
    bool addCoverage(int32_t x, int32_t direction);
    // Hands the touched runs of the row of sub-scanline y to the callback and clears them.
    void flushRow(int32_t y);

    // Inside a span callback of this converter for (row, firstX, lastX): the run as stretches of
    // equal coverage, from firstX to lastX + 1. False, with nothing, for any other call.
    bool runStretches(int32_t row, int32_t firstX, int32_t lastX, const CoverageStretch*& stretches,
                      int32_t& count) const;

    // Whether the callback reads the cells: one that paints from runStretches alone spares the
    // converter writing them. Wanted unless said otherwise.
    void setCellsWanted(bool wanted) { cellsWanted_ = wanted; }

    int32_t cellCount() const { return static_cast<int32_t>(cells_.size()); }
    int32_t activeCapacity() const { return static_cast<int32_t>(activeEdges_.size()); }

private:
    // An edge crossing the sub-scanlines: its crossing on the current one and what finds the next.
    struct ActiveEdge {
        int32_t crossing;
        int32_t edge;
        int32_t direction;
        int32_t startX;
        int32_t startY;
        // The first sub-scanline below the edge.
        int32_t endY;
        bool stepsExactly;
        // (y - startY + h) * dx for the next sub-scanline y, and dx.
        double position;
        double step;
    };
    // Within sub-scanlines swept together: at step k from the first, place takes over edge.
    struct Handoff {
        int32_t place;
        int32_t step;
        int32_t edge;
    };

    ScanConverter() = default;
    // Puts edge index of the list into active, positioned for sub-scanline y.
    void loadEdge(ActiveEdge& active, int32_t index, int32_t y) const;
    void activate(int32_t index, int32_t y);
    // The crossing pass of sub-scanline y: finished edges are dropped, the others keep their order.
    // Returns how many crossings lie left of one before them.
    int32_t advanceCrossings(int32_t y);
    // Puts the active edges in the order of their crossings.
    void sortActive(int32_t outOfOrder);
    // How many sub-scanlines from y on may be swept together: within the row, before the next
    // edge to start (next in the order), with each edge that ends handing its place over.
    int32_t planTogether(int32_t y, int32_t next);
    // Crossings of sub-scanlines y + from .. y + to - 1 into x[from..], edge positioned at y + from.
    static void crossingsOf(const ActiveEdge& edge, int32_t y, int32_t from, int32_t to, int32_t* x);
    // Sub-scanline y and those after it that go together; returns how many were swept.
    int32_t sweep(int32_t y, int32_t next);
    void prepareCells(int32_t width);
    void addDelta(int32_t column, int32_t value) {
        deltas_.data()[column] += value;
        touched_.data()[static_cast<uint32_t>(column) >> 6] |= uint64_t(1) << (column & 63);
    }
    void addSpan(int32_t from, int32_t to);
    // A stretch of the row being flushed; a zero one ends the run in progress.
    void takeStretch(int32_t start, int32_t end, int32_t coverage, int32_t row);
    int32_t compareCrossings(int32_t i, int32_t j) const;
    void swapActive(int32_t i, int32_t j);
    bool cellsTouched() const { return minCell_ <= maxCell_; }

    EdgeList* edgeList_ = nullptr;
    const Edge* runEdges_ = nullptr;
    const int32_t* runOrder_ = nullptr;
    int32_t runEdgeCount_ = 0;
    // Per edge of the list: made active, or taken into a place.
    std::vector<uint8_t> activated_;
    std::vector<ActiveEdge> activeEdges_;
    int32_t activeCount_ = 0;
    // The crossings of sub-scanlines swept together, 16 per active edge, and which of those edges
    // keep one crossing throughout.
    std::vector<int32_t> batch_;
    std::vector<uint8_t> vertical_;
    std::vector<Handoff> handoffs_;
    int32_t fillMask_ = -1;
    std::vector<uint16_t> cells_;
    // Per column the change of coverage from the column before; which ones are set.
    std::vector<int32_t> deltas_;
    std::vector<uint64_t> touched_;
    int32_t xLimit_ = 0;
    int32_t spanStart_ = 0;
    int32_t winding_ = 0;
    int32_t spanDirection_ = 0;
    int32_t minCell_ = 0;
    int32_t maxCell_ = 0;
    // The run being handed out.
    std::vector<CoverageStretch> stretches_;
    int32_t runStart_ = -1;
    int32_t runRow_ = -1;
    bool inCallback_ = false;
    bool clean_ = true;
    bool cellsWanted_ = true;
};

} // namespace zt
