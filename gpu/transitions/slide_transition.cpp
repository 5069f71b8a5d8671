/*
 * Moves the picture in by one shift for the whole mesh: the direction and fraction give an offset,
 * and each cell's visible part is drawn as two triangles carried by it. Since the offset is worked
 * out afresh from the fraction on every render, no state builds up between frames and the run can
 * jump to any point.
 */
#include "gpu/transitions/slide_transition.h"

#include <string>

#include "foundation/core/assert.h"
#include "gpu/mesh/grid_mesh.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

// Returns its argument so that the constructor can check the direction while initialising the
// member.
int32_t checkedSlideDirection(int32_t direction) {
    ZT_ASSERT(direction >= slideFromLeft && direction <= slideFromBottom,
              "slide direction " + std::to_string(direction) + " out of range");
    return direction;
}

void drawShiftedCells(GridMesh& mesh, int32_t direction, double fraction) {
    checkedSlideDirection(direction);
    const Rect area = mesh.clipRect();
    const double w = area.width();
    const double h = area.height();
    double dx = 0;
    double dy = 0;
    // With an area 800 wide at fraction 0.25, entering from the left gives dx = 200 - 800 = -600,
    // and from the right 800 - 200 = 600.
    switch (direction) {
    case slideFromLeft:
        dx = w * fraction - w;
        break;
    case slideFromRight:
        dx = w - w * fraction;
        break;
    case slideFromTop:
        dy = h * fraction - h;
        break;
    default:
        dy = h - h * fraction;
        break;
    }
    const auto shiftX = static_cast<float>(dx);
    const auto shiftY = static_cast<float>(dy);
    const auto moved = [&](const Vec3& p) { return Vec3{p.x + shiftX, p.y + shiftY, p.z}; };
    for (int32_t row = 0; row < mesh.rowCount(); ++row) {
        for (int32_t column = 0; column < mesh.columnCount(); ++column) {
            GridCell* cell = mesh.cell(column, row);
            Rect r;
            // Cells are cut to the clip rectangle before they move, so the triangles cover just
            // the part of a cell inside it.
            if (!intersectRect(r, cell->rect(), area)) continue;
            const auto left = static_cast<float>(r.left), top = static_cast<float>(r.top);
            const auto right = static_cast<float>(r.right), bottom = static_cast<float>(r.bottom);
            const TriangleVertices first{Vec3{left, top, transitionFullLevel}, Vec3{right, top, transitionFullLevel},
                                         Vec3{left, bottom, transitionFullLevel}};
            // Shares the diagonal from top right to bottom left with the first triangle, so the
            // two fill the rectangle without overlapping.
            const TriangleVertices second{Vec3{right, bottom, transitionFullLevel},
                                          Vec3{left, bottom, transitionFullLevel},
                                          Vec3{right, top, transitionFullLevel}};
            cell->begin(true, false);
            // The resting triangle and its moved copy keep the same vertex order, so their corners
            // match one to one.
            cell->drawShadedTriangle(first, {moved(first[0]), moved(first[1]), moved(first[2])});
            cell->drawShadedTriangle(second, {moved(second[0]), moved(second[1]), moved(second[2])});
            cell->end();
        }
    }
}

SlideTransition::SlideTransition(int32_t direction)
    : direction_(checkedSlideDirection(direction)) {
    extendsLayerEdges = true;
}

void SlideTransition::render(GridMesh& mesh) {
    drawShiftedCells(mesh, direction_, fraction());
}

} // namespace zt
