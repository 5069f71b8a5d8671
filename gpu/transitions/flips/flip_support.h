#pragma once
// What the flip and the strip flip share: their ease over the run, the backdrop they fill the
// mesh with before the page turns over it, and drawing a cell's rectangle onto a 3D quad.
#include <array>

#include "gpu/mesh/grid_cell.h"
#include "gpu/mesh/grid_mesh.h"

namespace zt {

// The quadratic ease-in/ease-out over the fraction 0..1 (constants in transition_constants.h).
double flipEase(double x);

// The three vertex colours of the backdrop, the shared backdrop colour once the module started.
const TriangleColors& backdropColors();
void startTransitionBackdropModule();

// Every cell of the mesh, whether visible or not, filled with the backdrop in its own batch.
void drawBackdrop(GridMesh& mesh);

// Calls draw(cell, part) for every cell of the mesh, row by row, with the part of the cell inside
// the area; cells outside it are skipped.
template <typename Draw> void forEachCellPart(GridMesh& mesh, const Rect& area, Draw draw);

// Corners in the order top-left, top-right, bottom-right, bottom-left.
using QuadCorners = std::array<Vec3, 4>;
// The quad of texture points onto the quad of positions as two shaded 3D triangles.
void drawShadedQuad3D(GridCell& cell, const QuadCorners& texturePoints, const QuadCorners& positions);
// The corners of the rectangle, each with the third value.
QuadCorners rectCorners(const Rect& rect, float z);

template <typename Draw> void forEachCellPart(GridMesh& mesh, const Rect& area, Draw draw) {
    for (int32_t row = 0; row < mesh.rowCount(); ++row) {
        for (int32_t column = 0; column < mesh.columnCount(); ++column) {
            GridCell* cell = mesh.cell(column, row);
            Rect part;
            if (intersectRect(part, cell->rect(), area)) draw(*cell, part);
        }
    }
}

} // namespace zt
