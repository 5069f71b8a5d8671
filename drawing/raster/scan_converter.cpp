#include "drawing/raster/scan_converter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/geometry/fixed_point.h"
#include "foundation/core/assert.h"

namespace zt {

namespace {

constexpr int32_t firstActiveCapacity = 16;
constexpr int32_t subScanlines = 16;
constexpr int32_t maxCrossing = std::numeric_limits<int32_t>::max();
constexpr int32_t noCell = std::numeric_limits<int32_t>::max();
// With dx a float (24 significant bits) and y - startY + h a multiple of 1/2 below 2^28, each
// product (y - startY + h) * dx is a multiple of dx / 2 with fewer than 53 significant bits: it is
// exact in a double, and so is each sum of dx, so stepping gives the product bit for bit.
constexpr int64_t exactStepHeight = int64_t(1) << 28;
static_assert(subpixelSampleOffset * 2 == double(int(subpixelSampleOffset * 2)) && subpixelSampleOffset < 1,
              "stepping is exact for sampling offsets of 0 and 1/2");

int32_t roundCrossing(double position, int32_t startX) {
    // Products this large saturate any crossing.
    if (position >= roundHalfEvenLimit) return maxCrossing;
    if (position <= -roundHalfEvenLimit) return -maxCrossing;
    const int64_t x = static_cast<int64_t>(roundHalfEven(position)) + startX;
    return static_cast<int32_t>(std::clamp<int64_t>(x, -maxCrossing, maxCrossing));
}

double positionAt(int32_t y, int32_t startY, double step) {
    return (double(int64_t(y) - startY) + subpixelSampleOffset) * step;
}

} // namespace

Ref<ScanConverter> ScanConverter::create() {
    return Ref<ScanConverter>::adopt(new ScanConverter);
}

void ScanConverter::loadEdge(ActiveEdge& active, int32_t index, int32_t y) const {
    const Edge& edge = runEdges_[index];
    const int64_t height = edge.height < 0 ? -edge.height : edge.height;
    active.edge = index;
    active.direction = edge.height < 0 ? -1 : 1;
    active.startX = edge.startX;
    active.startY = edge.startY;
    // The lower end is a point of the list, so it is a 32-bit value.
    active.endY = static_cast<int32_t>(edge.startY + height);
    active.stepsExactly = height < exactStepHeight;
    active.step = edge.dx;
    active.position = positionAt(y, edge.startY, active.step);
}

void ScanConverter::activate(int32_t index, int32_t y) {
    const int32_t capacity = activeCapacity();
    if (activeCount_ >= capacity) {
        if (capacity > std::numeric_limits<int32_t>::max() / 2) throw std::bad_alloc();
        activeEdges_.resize(static_cast<size_t>(capacity == 0 ? firstActiveCapacity : capacity * 2));
    }
    ActiveEdge& active = activeEdges_[static_cast<size_t>(activeCount_++)];
    active.crossing = 0;
    loadEdge(active, index, y);
    activated_[static_cast<size_t>(index)] = 1;
}

int32_t ScanConverter::advanceCrossings(int32_t y) {
    int32_t kept = 0, outOfOrder = 0;
    int32_t largest = std::numeric_limits<int32_t>::min();
    ActiveEdge* active = activeEdges_.data();
    for (int32_t i = 0; i < activeCount_; ++i) {
        ActiveEdge& a = active[i];
        if (y >= a.endY) continue;
        if (!a.stepsExactly) a.position = positionAt(y, a.startY, a.step);
        a.crossing = roundCrossing(a.position, a.startX);
        a.position += a.step;
        if (a.crossing < largest) ++outOfOrder;
        largest = std::max(largest, a.crossing);
        if (kept != i) active[kept] = a;
        ++kept;
    }
    activeCount_ = kept;
    return outOfOrder;
}

void ScanConverter::sortActive(int32_t outOfOrder) {
    // A few inversions are typical of neighbouring edges passing each other.
    if (outOfOrder >= 1 && outOfOrder <= 4)
        shakerSort(
            0, activeCount_ - 1, [this](int32_t i, int32_t j) { return compareCrossings(i, j); },
            [this](int32_t i, int32_t j) { swapActive(i, j); });
    else if (outOfOrder >= 5)
        // The full sort, inlined: through the index callbacks its calls cost more than the sort.
        std::sort(activeEdges_.begin(), activeEdges_.begin() + activeCount_,
                  [](const ActiveEdge& a, const ActiveEdge& b) { return a.crossing < b.crossing; });
}

void ScanConverter::crossingsOf(const ActiveEdge& edge, int32_t y, int32_t from, int32_t to, int32_t* x) {
    // Stepped from the position at sub-scanline y + from: each sum is the product (see
    // exactStepHeight), and between two crossings inside the 32-bit range every one lies inside
    // it, so the loop needs neither the product nor the clamps.
    const int32_t last = to - 1 - from;
    const double base = edge.position, step = edge.step;
    if (edge.stepsExactly) {
        const double lastPosition = base + last * step;
        const int32_t first = roundCrossing(base, edge.startX), lastCrossing = roundCrossing(lastPosition, edge.startX);
        if (std::fabs(base) < maxCrossing && std::fabs(lastPosition) < maxCrossing &&
            std::min(first, lastCrossing) > -maxCrossing && std::max(first, lastCrossing) < maxCrossing) {
            const int32_t startX = edge.startX;
            for (int32_t j = 0; j <= last; ++j)
                x[from + j] = static_cast<int32_t>(roundHalfEven(base + double(j) * step)) + startX;
            return;
        }
    }
    for (int32_t k = from; k < to; ++k)
        x[k] = roundCrossing(edge.stepsExactly ? base + double(k - from) * step : positionAt(y + k, edge.startY, step),
                             edge.startX);
}

int32_t ScanConverter::planTogether(int32_t y, int32_t next) {
    handoffs_.clear();
    int32_t limit = (y / subScanlines + 1) * subScanlines;
    // An edge ending inside the row hands its place to the edge that goes on from its lower end
    // in the same direction (the next one drawn downward, the previous one drawn upward), so a
    // curve's lines are swept as one edge.
    for (int32_t i = 0; i < activeCount_; ++i) {
        const ActiveEdge& a = activeEdges_[static_cast<size_t>(i)];
        int32_t index = a.edge, end = a.endY;
        while (end < limit) {
            const int32_t successor = index + a.direction;
            if (successor < 0 || successor >= runEdgeCount_ || activated_[static_cast<size_t>(successor)]) break;
            const Edge& edge = runEdges_[successor];
            if (edge.startY != end || (edge.height < 0) != (a.direction < 0)) break;
            activated_[static_cast<size_t>(successor)] = 1;
            handoffs_.push_back({i, end - y, successor});
            index = successor;
            end = static_cast<int32_t>(edge.startY + (edge.height < 0 ? -edge.height : edge.height));
        }
        limit = std::min(limit, end);
    }
    // Up to the next edge to start that takes no place over.
    while (next < runEdgeCount_ && activated_[static_cast<size_t>(runOrder_[next])]) ++next;
    if (next < runEdgeCount_) limit = std::min(limit, runEdges_[runOrder_[next]].startY);
    const int32_t count = std::max(limit - y, 1);
    std::erase_if(handoffs_, [&](const Handoff& h) {
        if (h.step < count) return false;
        activated_[static_cast<size_t>(h.edge)] = 0;
        return true;
    });
    return count;
}

int32_t ScanConverter::sweep(int32_t y, int32_t next) {
    sortActive(advanceCrossings(y));
    const int32_t count = planTogether(y, next);
    if (count == 1) {
        startSpans();
        for (int32_t i = 0; i < activeCount_; ++i) {
            const ActiveEdge& a = activeEdges_[static_cast<size_t>(i)];
            if (!addCoverage(a.crossing, a.direction)) break;
        }
        return 1;
    }

    // The crossings of every sub-scanline, each place taking over its successors in turn.
    if (batch_.size() < activeEdges_.size() * subScanlines) batch_.resize(activeEdges_.size() * subScanlines);
    if (vertical_.size() < activeEdges_.size()) vertical_.resize(activeEdges_.size());
    int32_t* crossings = batch_.data();
    bool allVertical = true;
    size_t h = 0;
    for (int32_t i = 0; i < activeCount_; ++i) {
        ActiveEdge edge = activeEdges_[static_cast<size_t>(i)];
        int32_t* x = crossings + i * subScanlines;
        x[0] = edge.crossing;
        const bool handsOff = h < handoffs_.size() && handoffs_[h].place == i;
        vertical_[static_cast<size_t>(i)] = edge.step == 0 && !handsOff;
        if (vertical_[static_cast<size_t>(i)]) continue;
        allVertical = false;
        for (int32_t k = 1; k < count;) {
            if (h < handoffs_.size() && handoffs_[h].place == i && handoffs_[h].step == k)
                loadEdge(edge, handoffs_[h++].edge, y + k);
            const int32_t end = h < handoffs_.size() && handoffs_[h].place == i ? handoffs_[h].step : count;
            crossingsOf(edge, y, k, end, x);
            k = end;
        }
    }
    // Together as long as the order holds (vertical edges keep theirs); where two edges pass each
    // other the sub-scanline is left to the next sweep, which sorts them.
    int32_t swept = count;
    for (int32_t i = 1; i < activeCount_ && !allVertical; ++i) {
        const bool leftVertical = vertical_[static_cast<size_t>(i - 1)],
                   rightVertical = vertical_[static_cast<size_t>(i)];
        if (leftVertical && rightVertical) continue;
        const int32_t* left = crossings + (i - 1) * subScanlines;
        const int32_t* right = crossings + i * subScanlines;
        for (int32_t k = 1; k < swept; ++k)
            if ((rightVertical ? right[0] : right[k]) < (leftVertical ? left[0] : left[k])) {
                swept = k;
                break;
            }
    }
    // A span starts where the winding goes inside and ends where it leaves; other edges add nothing.
    // [x, right end) gives column c = x div 16 its 16 - r sixteenths and every later one 16: as
    // changes, 16 - r at c and r at c + 1. What lies beyond the row cancels out, since every span
    // that starts also ends. An edge's crossings mostly share a column: their changes are summed
    // and stored once per column.
    int32_t* deltas = deltas_.data();
    uint64_t* touched = touched_.data();
    int32_t low = minCell_, high = maxCell_;
    const int32_t xLimit = xLimit_;
    auto store = [&](int32_t c, int32_t atColumn, int32_t atNext) {
        deltas[c] += atColumn;
        deltas[c + 1] += atNext;
        touched[static_cast<uint32_t>(c) >> 6] |= uint64_t(1) << (c & 63);
        touched[static_cast<uint32_t>(c + 1) >> 6] |= uint64_t(1) << ((c + 1) & 63);
        low = std::min(low, c);
        high = std::max(high, c);
    };
    int32_t winding = 0;
    for (int32_t i = 0; i < activeCount_; ++i) {
        const ActiveEdge& a = activeEdges_[static_cast<size_t>(i)];
        const bool before = (winding & fillMask_) != 0;
        winding += a.direction;
        const bool after = (winding & fillMask_) != 0;
        if (before == after) continue;
        const int32_t sign = after ? 1 : -1;
        const int32_t* x = crossings + i * subScanlines;
        const bool vertical = vertical_[static_cast<size_t>(i)];
        const int32_t n = vertical ? 1 : swept;
        const int32_t weight = vertical ? sign * swept : sign;
        // Steep edges keep to one column: then only the sum of the crossings is wanted.
        int32_t lowest = x[0], highest = x[0];
        int64_t sum = 0;
        for (int32_t k = 0; k < n; ++k) {
            lowest = std::min(lowest, x[k]);
            highest = std::max(highest, x[k]);
            sum += x[k];
        }
        if (lowest >= 0 && highest < xLimit && lowest / subScanlines == highest / subScanlines) {
            const int32_t c = lowest / subScanlines;
            const int32_t remainders = static_cast<int32_t>(sum - int64_t(c) * subScanlines * n);
            store(c, (subScanlines * n - remainders) * weight, remainders * weight);
            continue;
        }
        int32_t column = -1, atColumn = 0, atNext = 0;
        for (int32_t k = 0; k < n; ++k) {
            const uint32_t clamped = static_cast<uint32_t>(std::clamp(x[k], 0, xLimit));
            const int32_t c = static_cast<int32_t>(clamped / subScanlines),
                          r = static_cast<int32_t>(clamped % subScanlines);
            if (c != column) {
                if (column >= 0) store(column, atColumn * weight, atNext * weight);
                column = c;
                atColumn = atNext = 0;
            }
            atColumn += subScanlines - r;
            atNext += r;
        }
        store(column, atColumn * weight, atNext * weight);
    }
    minCell_ = low;
    maxCell_ = high;

    // Each place holds the edge that crosses the next sub-scanline; successors not reached start
    // on their own.
    const int32_t following = y + swept;
    for (const Handoff& handoff : handoffs_) {
        if (handoff.step <= swept)
            loadEdge(activeEdges_[static_cast<size_t>(handoff.place)], handoff.edge, following);
        else
            activated_[static_cast<size_t>(handoff.edge)] = 0;
    }
    for (int32_t i = 0; i < activeCount_; ++i) {
        ActiveEdge& a = activeEdges_[static_cast<size_t>(i)];
        a.position = positionAt(following, a.startY, a.step);
    }
    return swept;
}

void ScanConverter::prepareCells(int32_t width) {
    const int32_t length = cellCount();
    if (length == 0) {
        cells_.assign(static_cast<size_t>(width), 0);
    } else if (length < width) {
        int64_t grown = length;
        while (grown < width) grown *= 2;
        cells_.assign(static_cast<size_t>(grown), 0);
    } else if (!deltas_.empty()) {
        return;
    }
    // Spans end at most one column beyond the last cell.
    deltas_.assign(cells_.size() + 2, 0);
    touched_.assign((deltas_.size() + 63) / 64, 0);
}

void ScanConverter::run(EdgeList* list, int32_t width, int32_t height) {
    ZT_ASSERT(list, "scan conversion without an edge list");
    if (!list->spanCallback() || list->edgeCount() == 0) return;
    ZT_ASSERT(width >= 1 && height >= 1 && width <= maxCrossing / subScanlines && height <= maxCrossing / subScanlines,
              "scan conversion size out of range");
    list->finish();
    // What a callback that raised left behind.
    if (!clean_) {
        std::fill(deltas_.begin(), deltas_.end(), 0);
        std::fill(touched_.begin(), touched_.end(), 0);
        runStart_ = -1;
    }
    clean_ = false;
    edgeList_ = list;
    fillMask_ = list->evenOdd() ? 1 : -1;
    activeCount_ = 0;
    const int32_t yEnd = height * subScanlines;
    xLimit_ = width * subScanlines;
    prepareCells(width);

    const Edge* edges = list->edges();
    const int32_t* order = list->order();
    const int32_t edgeCount = list->edgeCount();
    runEdges_ = edges;
    runOrder_ = order;
    runEdgeCount_ = edgeCount;
    activated_.assign(static_cast<size_t>(edgeCount), 0);
    int32_t next = 0;
    int32_t y = std::max(edges[order[0]].startY, 0);
    minCell_ = noCell;
    maxCell_ = 0;
    spanDirection_ = 0;
    while (y < yEnd) {
        while (next < edgeCount && edges[order[next]].startY <= y) {
            const int32_t index = order[next++];
            // Edges that took over another's place are active already.
            if (!activated_[static_cast<size_t>(index)]) activate(index, y);
        }
        if (activeCount_ == 0) {
            if (next >= edgeCount) {
                if (cellsTouched()) flushRow(y);
                break;
            }
            ++y;
        } else {
            y += sweep(y, next);
        }
        if (y % subScanlines == 0 && cellsTouched()) flushRow(y - 1);
        // Between figures nothing is active and nothing is left to flush: go to the next edge.
        if (activeCount_ == 0 && next < edgeCount && !cellsTouched()) y = std::max(y, edges[order[next]].startY);
    }
    clean_ = true;
}

bool ScanConverter::addCoverage(int32_t x, int32_t direction) {
    const int32_t end = std::min(x, xLimit_);
    if (winding_ == 0) spanDirection_ = direction;
    if (end > spanStart_) {
        if (((winding_ * spanDirection_) & fillMask_) > 0) addSpan(spanStart_, end);
        spanStart_ = end;
    }
    winding_ += direction;
    return x < xLimit_;
}

void ScanConverter::addSpan(int32_t from, int32_t to) {
    // Column c0 gets 16 - r0 sixteenths, those between 16 and c1 r1 + 1; or c0 alone r1 - r0 + 1.
    const int32_t c0 = from / subScanlines, r0 = from % subScanlines;
    const int32_t c1 = (to - 1) / subScanlines, r1 = (to - 1) % subScanlines;
    if (c0 == c1) {
        addDelta(c0, r1 - r0 + 1);
        addDelta(c0 + 1, -(r1 - r0 + 1));
    } else {
        addDelta(c0, subScanlines - r0);
        addDelta(c0 + 1, r0);
        addDelta(c1, r1 + 1 - subScanlines);
        addDelta(c1 + 1, -(r1 + 1));
    }
    minCell_ = std::min(minCell_, c0);
    maxCell_ = std::max(maxCell_, c1);
}

void ScanConverter::flushRow(int32_t y) {
    if (!cellsTouched()) return;
    const int32_t row = y / subScanlines;
    // The coverage is constant between touched columns: walk them in order, summing the changes.
    int32_t coverage = 0, previous = minCell_;
    const size_t lastWord = (static_cast<size_t>(maxCell_) + 1) >> 6;
    for (size_t word = static_cast<size_t>(minCell_) >> 6; word <= lastWord; ++word) {
        uint64_t bits = touched_[word];
        touched_[word] = 0;
        while (bits) {
            const int32_t column = static_cast<int32_t>(word * 64) + std::countr_zero(bits);
            bits &= bits - 1;
            if (column > previous) takeStretch(previous, column, coverage, row);
            coverage += std::exchange(deltas_[static_cast<size_t>(column)], 0);
            previous = column;
        }
    }
    takeStretch(previous, previous, 0, row);
    ZT_ASSERT(coverage == 0 && runStart_ < 0, "coverage left at the end of a row");
    minCell_ = noCell;
    maxCell_ = 0;
}

void ScanConverter::takeStretch(int32_t start, int32_t end, int32_t coverage, int32_t row) {
    if (coverage != 0) {
        if (runStart_ < 0) {
            runStart_ = start;
            stretches_.clear();
        }
        stretches_.push_back({start, end, coverage});
        if (cellsWanted_) std::fill(cells_.data() + start, cells_.data() + end, static_cast<uint16_t>(coverage));
        return;
    }
    if (runStart_ < 0) return;
    runRow_ = row;
    inCallback_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inCallback_};
    const int32_t first = std::exchange(runStart_, -1);
    edgeList_->spanCallback()(edgeList_->spanContext(), edgeList_, row, first, start - 1, cells_.data());
}

bool ScanConverter::runStretches(int32_t row, int32_t firstX, int32_t lastX, const CoverageStretch*& stretches,
                                 int32_t& count) const {
    if (!inCallback_ || row != runRow_ || stretches_.empty() || stretches_.front().start != firstX ||
        stretches_.back().end != lastX + 1)
        return false;
    stretches = stretches_.data();
    count = static_cast<int32_t>(stretches_.size());
    return true;
}

int32_t ScanConverter::compareCrossings(int32_t i, int32_t j) const {
    // A sign, not the difference: crossings far apart would overflow it.
    const int32_t a = activeEdges_[static_cast<size_t>(i)].crossing, b = activeEdges_[static_cast<size_t>(j)].crossing;
    return a < b ? -1 : (a > b ? 1 : 0);
}

void ScanConverter::swapActive(int32_t i, int32_t j) {
    std::swap(activeEdges_[static_cast<size_t>(i)], activeEdges_[static_cast<size_t>(j)]);
}

} // namespace zt
