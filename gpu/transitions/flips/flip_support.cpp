/*
 * Supplies the easing, backdrop and quad drawing that the flip transitions combine into a frame.
 * The backdrop colours are shared module state, so the start function must run before the first
 * backdrop is drawn; until then they are zero-initialised.
 */
#include "gpu/transitions/flips/flip_support.h"

#include "gpu/gpu_constants.h"
#include "gpu/mesh/grid_mesh.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

namespace {

TriangleColors backdrop{};

} // namespace

double flipEase(double x) {
    const double fromEnd = 1 - x;
    // The second branch measures from the end, which makes it land exactly on 1 when x is 1.
    return x < flipEaseThreshold ? flipEaseFactor * x * x : 1 - flipEaseFactor * fromEnd * fromEnd;
}

const TriangleColors& backdropColors() {
    return backdrop;
}

void startTransitionBackdropModule() {
    backdrop.fill(backdropClearColor);
}

void drawBackdrop(GridMesh& mesh) {
    for (int32_t row = 0; row < mesh.rowCount(); ++row) {
        for (int32_t column = 0; column < mesh.columnCount(); ++column) {
            GridCell* cell = mesh.cell(column, row);
            const QuadCorners c = rectCorners(cell->rect(), 0);
            cell->begin(false, false);
            cell->fillTriangle({c[0], c[1], c[3]}, backdrop);
            // Shares the top-right to bottom-left diagonal with the triangle above and winds the
            // same way.
            cell->fillTriangle({c[1], c[2], c[3]}, backdrop);
            cell->end();
        }
    }
}

void drawShadedQuad3D(GridCell& cell, const QuadCorners& texturePoints, const QuadCorners& positions) {
    cell.drawShadedTriangle3D({texturePoints[0], texturePoints[1], texturePoints[3]},
                              {positions[0], positions[1], positions[3]});
    // Starts at the opposite corner but keeps the winding. Texture points and positions use
    // identical indexes, so each corner keeps its partner.
    cell.drawShadedTriangle3D({texturePoints[2], texturePoints[3], texturePoints[1]},
                              {positions[2], positions[3], positions[1]});
}

QuadCorners rectCorners(const Rect& rect, float z) {
    const auto left = static_cast<float>(rect.left), top = static_cast<float>(rect.top);
    const auto right = static_cast<float>(rect.right), bottom = static_cast<float>(rect.bottom);
    // The caller decides what z means: depth for the backdrop, brightness for texture points.
    return {Vec3{left, top, z}, Vec3{right, top, z}, Vec3{right, bottom, z}, Vec3{left, bottom, z}};
}

} // namespace zt
