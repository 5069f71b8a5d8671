#pragma once
// GridMesh: the layer picture's area divided by ascending column and row lines into cells, which
// effects draw into. Cells are made on first use by the concrete mesh and kept until the lines
// change; effects either address cells directly (to move or bend whole cells) or draw any
// triangles through the polygon layer, which cuts them along the lines and hands each piece to
// its cell.
#include <cstdint>
#include <span>
#include <vector>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "gpu/mesh/grid_cell.h"
#include "gpu/mesh/grid_polygon_layer.h"

namespace zt {

class GridMesh : public RefCountedObject {
public:
    // Count + 1 positions on each axis; a list of fewer than two positions gives no cells.
    // Releases every cell and the polygon layer.
    void setLines(std::span<const float> columnLines, std::span<const float> rowLines);

    // The cell, made on first request over its lines cut to integers toward zero.
    GridCell* cell(int32_t column, int32_t row);
    // The outer lines cut to integers toward zero; the empty rectangle when there are no cells.
    Rect bounds() const;
    GridPolygonLayer* polygonLayer();
    // The visible part of the mesh.
    virtual Rect clipRect() const = 0;

    int32_t columnCount() const { return columnCount_; }
    int32_t rowCount() const { return rowCount_; }
    std::span<const float> columnLines() const { return columnLines_; }
    std::span<const float> rowLines() const { return rowLines_; }

protected:
    virtual Ref<GridCell> createCell(const Rect& rect, int32_t column, int32_t row) = 0;
    void teardown() override;

private:
    void releaseCells();

    Ref<GridPolygonLayer> polygonLayer_;
    std::vector<float> columnLines_;
    std::vector<float> rowLines_;
    int32_t columnCount_ = 0;
    int32_t rowCount_ = 0;
    // [column][row], null until first use.
    std::vector<Ref<GridCell>> cells_;
};

} // namespace zt
