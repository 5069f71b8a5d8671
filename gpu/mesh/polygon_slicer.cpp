/*
 * Cuts in two passes: the inherited slicer splits a polygon into row strips, then each row's own
 * slicer splits its strip into columns. The row bins hold one polygon at a time, while the column
 * bins gather pieces from many polygons until clear.
 */
#include "gpu/mesh/polygon_slicer.h"

#include "foundation/core/assert.h"

namespace zt {

PolygonSlicer::PolygonSlicer(std::span<const float> columnLines, int32_t columnCount, std::span<const float> rowLines,
                             int32_t rowCount)
    : AxisSlicer(rowLines, rowCount, SliceAxis::y)
    , columnCount_(columnCount)
    , rowCount_(rowCount) {
    columnSlicers_.reserve(rowCount);
    for (int32_t row = 0; row < rowCount; ++row)
        columnSlicers_.push_back(makeRef<AxisSlicer>(columnLines, columnCount, SliceAxis::x));
}

void PolygonSlicer::slice(std::span<const Vec3> polygon) {
    slicePolygon(polygon);
    for (int32_t row = 0; row < rowCount_; ++row) {
        const SliceBin& strip = bin(row);
        // The row's piece of a convex polygon is itself convex: it is cut as one polygon.
        if (strip.vertexCount > 0)
            columnSlicers_[row]->slicePolygon({strip.vertices.data(), static_cast<size_t>(strip.vertexCount)});
    }
    // Empties the row bins only. The class's own clear would empty the cells just filled and leave
    // the strips to be cut again with the next polygon.
    AxisSlicer::clear();
}

const SliceBin& PolygonSlicer::pieces(int32_t column, int32_t row) const {
    ZT_ASSERT(row >= 0 && row < rowCount_, "slicer row out of range");
    return columnSlicers_[row]->bin(column);
}

void PolygonSlicer::clear() {
    for (const Ref<AxisSlicer>& slicer : columnSlicers_) slicer->clear();
}

} // namespace zt
