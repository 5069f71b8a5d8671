/*
 * Cuts polygons into strips along one axis and collects each strip's vertices in a bin. Every
 * corner gets a code: even for inside a bin, odd for on a cut. Going from corner to corner, the
 * slicer steps through the codes in between and adds a point at each cut passed, then does the
 * same from the last corner back to the first. Each polygon leaves at most one run in a bin, and
 * runs of later polygons are added behind it.
 */
#include "gpu/mesh/axis_slicer.h"

#include "foundation/core/assert.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

namespace {

// Grows a length-tracked array by doubling from its first capacity.
template <typename T> void appendWithDoubling(std::vector<T>& items, int32_t& count, const T& item, int32_t first) {
    // The vector's size serves as capacity and count as the used length, so entries from count on
    // hold no valid data. With a first capacity of 4 the size goes 0, 4, 8, 16.
    if (count == static_cast<int32_t>(items.size())) items.resize(items.empty() ? first : items.size() * 2);
    items[count++] = item;
}

} // namespace

void SliceBin::append(const Vec3& vertex) {
    appendWithDoubling(vertices, vertexCount, vertex, slicerFirstVertexCapacity);
}

void SliceBin::closeRun() {
    const int32_t lastEnd = runCount == 0 ? 0 : runEnds[runCount - 1];
    // A bin the polygon did not reach gets no run. With run ends {4} and 7 vertices the ends
    // become {4, 7}, and run 1 is vertices 4 to 6.
    if (vertexCount > lastEnd) appendWithDoubling(runEnds, runCount, vertexCount, slicerFirstRunCapacity);
}

std::span<const Vec3> SliceBin::run(int32_t index) const {
    ZT_ASSERT(index >= 0 && index < runCount, "slice run index out of range");
    const int32_t start = runStart(index);
    // The span points into the vertex array, so a later append that grows the array invalidates
    // it.
    return {vertices.data() + start, static_cast<size_t>(runEnds[index] - start)};
}

AxisSlicer::AxisSlicer(std::span<const float> cuts, int32_t binCount, SliceAxis axis)
    : binCount_(binCount)
    , axis_(axis) {
    ZT_ASSERT(binCount > 0, "slicer without bins");
    ZT_ASSERT(cuts.size() >= static_cast<size_t>(binCount) + 1, "slicer given fewer cuts than its bins need");
    // The cuts must ascend. Two bins with cuts 0, 10, 20 give five lines: low sentinel, 0, 10, 20,
    // high sentinel. Cuts beyond those the bins need are ignored.
    lines_.reserve(binCount + 3);
    lines_.push_back(slicerLowSentinel);
    lines_.insert(lines_.end(), cuts.begin(), cuts.begin() + binCount + 1);
    lines_.push_back(slicerHighSentinel);
    bins_.resize(binCount);
}

void AxisSlicer::clear() {
    for (SliceBin& b : bins_) b.reset();
}

const SliceBin& AxisSlicer::bin(int32_t index) const {
    ZT_ASSERT(index >= 0 && index < binCount_, "slicer bin index out of range");
    return bins_[index];
}

// With cuts 0, 10, 20 the codes are 0 below 0, 1 at 0, 2 up to 10, 3 at 10, 4 up to 20, 5 at 20
// and 6 above.
int32_t AxisSlicer::positionCode(const Vec3& point) {
    // Bin b (-1 .. binCount, the outer two beyond the cuts) lies between lines_[b + 1] and
    // lines_[b + 2]; the sentinels end the walk one bin outside the cuts at most.
    const float v = along(point);
    // Starts from the bin of the previous point, which keeps the walk short for neighbouring
    // corners.
    int32_t b = searchBin_;
    while (lines_[b + 1] > v) {
        --b;
        ZT_ASSERT(b >= -1, "slicer coordinate below the low sentinel");
    }
    while (lines_[b + 2] < v) {
        ++b;
        ZT_ASSERT(b <= binCount_, "slicer coordinate above the high sentinel");
    }
    searchBin_ = b;
    // A point on a cut gets the same code from either side: 10 is 3 both as the end of bin 0 (2 *
    // 0 + 3) and as the start of bin 1 (2 * 1 + 1). The bounds on b keep the sentinels from
    // counting as cuts.
    if (b >= 0 && v == lines_[b + 1]) return 2 * b + 1;
    if (b < binCount_ && v == lines_[b + 2]) return 2 * b + 3;
    return 2 * b + 2;
}

void AxisSlicer::appendToCode(const Vec3& point, int32_t code) {
    // Takes even codes: 2 is bin 0, 4 is bin 1. The codes for the space outside the cuts give -1
    // or binCount, and such points are dropped.
    const int32_t b = code / 2 - 1;
    if (b >= 0 && b < binCount_) bins_[b].append(point);
}

void AxisSlicer::emit(const Vec3& point, int32_t code) {
    ++emittedCount_;
    // A point on a cut belongs to the bins on both sides: code 3 goes to codes 2 and 4, so bins 0
    // and 1 share the vertex.
    if (code & 1) {
        appendToCode(point, code - 1);
        appendToCode(point, code + 1);
    } else {
        appendToCode(point, code);
    }
}

Vec3 AxisSlicer::crossing(const Vec3& a, const Vec3& b, float cut) const {
    // Ordering the ends along the axis keeps dx from being negative, so the epsilon test needs no
    // absolute value.
    const bool aLower = along(a) <= along(b);
    const Vec3& p = aLower ? a : b;
    const Vec3& q = aLower ? b : a;
    const double dx = static_cast<double>(along(q)) - along(p);
    // An edge almost perpendicular to the axis: the near-zero scale keeps the lower point's values.
    const double s = dx > slicerCrossingEpsilon ? 1.0 / dx : dx;
    // On the x axis, from (0, 0) to (20, 4) with the cut at 10, t is 0.5 and y becomes 2; z is
    // interpolated alike. The cut's own value is stored unchanged, so the point lies exactly on
    // it.
    const double t = (static_cast<double>(cut) - along(p)) * s;
    const float other = axis_ == SliceAxis::x ? p.y : p.x;
    const float otherQ = axis_ == SliceAxis::x ? q.y : q.x;
    const float crossOther = static_cast<float>(other + t * (static_cast<double>(otherQ) - other));
    const float crossZ = static_cast<float>(p.z + t * (static_cast<double>(q.z) - p.z));
    return axis_ == SliceAxis::x ? Vec3{cut, crossOther, crossZ} : Vec3{crossOther, cut, crossZ};
}

void AxisSlicer::addPoint(const Vec3& point, int32_t code, bool closing) {
    if (emittedCount_ > 0 && code != currentCode_) {
        // Walk the codes from the current point's towards the new one, emitting the crossing on
        // every cut in between; a start or end on a cut needs no crossing of its own.
        int32_t c = currentCode_;
        const int32_t d = c < code ? 1 : -1;
        if (c & 1) c += d;
        const int32_t e = (code & 1) ? code - d : code;
        // Both ends are even here and c moves by two per turn, so the loop meets e exactly. From
        // code 2 to 6 with cuts 0, 10, 20 it emits code 3 at 10 and code 5 at 20.
        while (c != e) {
            c += d;
            // The odd code 2 * b + 1 stands for lines_[b + 1]. Each crossing becomes the current
            // point, so the next one is measured from there.
            current_ = crossing(current_, point, lines_[(c - 1) / 2 + 1]);
            currentCode_ = c;
            emit(current_, c);
            c += d;
        }
    }
    // The first point was emitted at the start; closing adds just the crossings on the way back to
    // it.
    if (closing) return;
    current_ = point;
    currentCode_ = code;
    emit(point, code);
}

void AxisSlicer::slicePolygon(std::span<const Vec3> polygon) {
    if (polygon.empty()) return;
    // A zero count tells addPoint that there is no previous point, so this polygon is not joined
    // to the one before.
    emittedCount_ = 0;
    searchBin_ = binCount_ / 2;
    int32_t firstCode = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const int32_t code = positionCode(polygon[i]);
        if (i == 0) firstCode = code;
        addPoint(polygon[i], code, false);
    }
    addPoint(polygon[0], firstCode, true);
    // Runs are closed after the closing edge, whose crossings still belong to this polygon.
    for (SliceBin& b : bins_) b.closeRun();
}

} // namespace zt
