#pragma once
// AxisSlicer: cuts polygons along ascending cut positions of one axis into bins, the spaces
// between neighbouring cuts. Each polygon a bin receives becomes one run of its vertex list; a
// convex polygon gives one convex run in every bin it touches. A vertex on a cut goes to both
// bins beside it, so neighbouring pieces share their edge points and leave no gaps; whatever lies
// before the first cut or past the last is dropped. The third coordinate of a crossing point
// (alpha, brightness or depth) is interpolated like the other coordinate.
#include <cstdint>
#include <span>
#include <vector>

#include "drawing/geometry/vectors.h"
#include "foundation/core/ref_counted_object.h"

namespace zt {

enum class SliceAxis : uint8_t { x = 0, y = 1 };

// A bin's pieces. Run j is the vertex range from the previous run end (0 for the first) up to,
// not including, run end j. The arrays keep their capacity when the bin is emptied, so slicing
// the same geometry frame after frame allocates nothing.
struct SliceBin {
    std::vector<Vec3> vertices;
    int32_t vertexCount = 0;
    std::vector<int32_t> runEnds;
    int32_t runCount = 0;

    void append(const Vec3& vertex);
    // Ends the current run when vertices came since the last run end.
    void closeRun();
    void reset() { vertexCount = runCount = 0; }
    int32_t runStart(int32_t run) const { return run == 0 ? 0 : runEnds[run - 1]; }
    std::span<const Vec3> run(int32_t run) const;
};

class AxisSlicer : public RefCountedObject {
public:
    // binCount + 1 ascending cut positions; binCount must be at least 1.
    AxisSlicer(std::span<const float> cuts, int32_t binCount, SliceAxis axis);

    // Empties every bin.
    virtual void clear();
    // Adds the polygon's pieces to the bins.
    void slicePolygon(std::span<const Vec3> polygon);

    int32_t binCount() const { return binCount_; }
    const SliceBin& bin(int32_t index) const;

private:
    // Position codes: 2i + 2 strictly inside bin i, 2i + 1 exactly on cut i; 0 and
    // 2 binCount + 2 before the first and past the last cut.
    int32_t positionCode(const Vec3& point);
    void addPoint(const Vec3& point, int32_t code, bool closing);
    void emit(const Vec3& point, int32_t code);
    void appendToCode(const Vec3& point, int32_t code);
    // Where the segment from a to b meets the cut.
    Vec3 crossing(const Vec3& a, const Vec3& b, float cut) const;
    float along(const Vec3& point) const { return axis_ == SliceAxis::x ? point.x : point.y; }

    // The low sentinel, the cut positions, the high sentinel.
    std::vector<float> lines_;
    std::vector<SliceBin> bins_;
    int32_t binCount_;
    SliceAxis axis_;
    // The walk: the last point emitted, its code, the bin the code search starts from and the
    // number of points emitted for the current polygon.
    Vec3 current_;
    int32_t currentCode_ = 0;
    int32_t searchBin_ = 0;
    int32_t emittedCount_ = 0;
};

} // namespace zt
