/*
 * Keeps the line positions and a table of cells that fills as cells are asked for. setLines drops
 * the old cells and sizes the table anew, and cell makes the one it is asked for on first use. The
 * polygon layer is built from the lines as they stand at that moment, so it has to go together
 * with the cells when the lines change.
 */
#include "gpu/mesh/grid_mesh.h"

#include <string>

#include "drawing/drawing_constants.h"
#include "drawing/geometry/fixed_point.h"
#include "foundation/core/assert.h"
#include "gpu/mesh/grid_polygon_layer.h"

namespace zt {

namespace {

// Four positions bound three cells. The test for fewer than two also keeps the unsigned size() - 1
// from wrapping on an empty list.
int32_t countOf(std::span<const float> lines) {
    return lines.size() < 2 ? 0 : static_cast<int32_t>(lines.size() - 1);
}

} // namespace

void GridMesh::setLines(std::span<const float> columnLines, std::span<const float> rowLines) {
    releaseCells();
    columnCount_ = countOf(columnLines);
    rowCount_ = countOf(rowLines);
    columnLines_.assign(columnLines.begin(), columnLines.end());
    rowLines_.assign(rowLines.begin(), rowLines.end());
    cells_.resize(static_cast<size_t>(columnCount_) * rowCount_);
}

GridCell* GridMesh::cell(int32_t column, int32_t row) {
    ZT_ASSERT(column >= 0 && column < columnCount_ && row >= 0 && row < rowCount_,
              "grid cell (" + std::to_string(column) + ", " + std::to_string(row) + ") out of range");
    // Slots run down a column first: with 3 rows, column 2 and row 1 give slot 2 * 3 + 1 = 7.
    Ref<GridCell>& slot = cells_[static_cast<size_t>(column) * rowCount_ + row];
    if (!slot) {
        const Rect rect{truncateToInt32(columnLines_[column]), truncateToInt32(rowLines_[row]),
                        truncateToInt32(columnLines_[column + 1]), truncateToInt32(rowLines_[row + 1])};
        slot = createCell(rect, column, row);
    }
    return slot.get();
}

Rect GridMesh::bounds() const {
    if (columnCount_ == 0 || rowCount_ == 0) return emptyRect;
    return {truncateToInt32(columnLines_[0]), truncateToInt32(rowLines_[0]),
            truncateToInt32(columnLines_[columnCount_]), truncateToInt32(rowLines_[rowCount_])};
}

GridPolygonLayer* GridMesh::polygonLayer() {
    if (!polygonLayer_) polygonLayer_ = makeRef<GridPolygonLayer>(this);
    return polygonLayer_.get();
}

void GridMesh::releaseCells() {
    // Every slot is released, made or not, and the table emptied: the counts change with it.
    cells_.clear();
    polygonLayer_.reset();
}

void GridMesh::teardown() {
    releaseCells();
    RefCountedObject::teardown();
}

} // namespace zt
