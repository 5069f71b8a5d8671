#pragma once
// PolygonSlicer: cuts polygons along the row lines and then the column lines of a grid, so that
// every cell collects the pieces that fall in it. Its own bins are the rows; each row has a
// column slicer whose bins are that row's cells.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/core/ref.h"
#include "gpu/mesh/axis_slicer.h"

namespace zt {

class PolygonSlicer : public AxisSlicer {
public:
    // columnCount + 1 and rowCount + 1 ascending positions; both counts at least 1.
    PolygonSlicer(std::span<const float> columnLines, int32_t columnCount, std::span<const float> rowLines,
                  int32_t rowCount);

    // Adds the polygon's pieces to the cells it covers.
    void slice(std::span<const Vec3> polygon);
    // The pieces of a cell since the last clear.
    const SliceBin& pieces(int32_t column, int32_t row) const;
    // Empties every cell.
    void clear() override;

    int32_t columnCount() const { return columnCount_; }
    int32_t rowCount() const { return rowCount_; }

private:
    std::vector<Ref<AxisSlicer>> columnSlicers_;
    int32_t columnCount_;
    int32_t rowCount_;
};

} // namespace zt
