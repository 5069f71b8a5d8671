#include "gpu/transitions/flips/flip_transition.h"

#include <cmath>
#include <string>

#include "foundation/core/assert.h"
#include "gpu/mesh/grid_mesh.h"
#include "gpu/transitions/flips/flip_support.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

namespace {

// The page's two edges across the turning axis: where they are drawn along it and their depths.
struct MovingEdges {
    double low = 0;
    double high = 0;
    double lowDepth = 0;
    double highDepth = 0;
};

} // namespace

FlipTransition::FlipTransition(int32_t direction, float depthFactor, bool backSide, bool eased)
    : direction_(backSide ? direction + flipBackSideOffset : direction)
    , eased_(eased)
    , depthFactor_(depthFactor) {
    ZT_ASSERT(direction_ >= 1 && direction_ <= flipDirectionCount,
              "flip direction " + std::to_string(direction_) + " out of range");
    extendsLayerEdges = true;
}

void FlipTransition::render(GridMesh& mesh) {
    const double x = fraction();
    const double a = (eased_ ? flipEase(x) : x) * flipAngleScale;
    const Rect bounds = mesh.bounds();
    drawBackdrop(mesh);

    // Directions 1 and 2 (and their back sides) turn about the vertical axis, so their moving
    // edges are the left and right; 3 and 4 about the horizontal one. Odd directions turn by -a.
    const int32_t turn = (direction_ - 1) % flipBackSideOffset;
    const bool aboutVertical = turn < 2;
    const double angle = turn % 2 == 0 ? -a : a;
    const bool backSide = direction_ > flipBackSideOffset;
    const double lowLine = aboutVertical ? bounds.left : bounds.top;
    const double highLine = aboutVertical ? bounds.right : bounds.bottom;
    const double m = (lowLine + highLine) / 2;
    const double s = (highLine - lowLine) / 2;
    // From the quarter turn on, the far side faces the viewer: g keeps it unmirrored.
    const double g = std::fabs(angle) < flipQuarterTurn ? 1 : -1;
    const double o = g * std::cos(angle) * s;
    const double d = g * depthFactor_ * std::sin(angle) * s;
    MovingEdges edges{m - o, m + o, 0, 0};
    if (backSide) {
        edges.lowDepth = d;
        edges.highDepth = -d;
    } else {
        // The nearer edge stays in the screen plane.
        edges.lowDepth = std::fabs(d) + d;
        edges.highDepth = std::fabs(d) - d;
    }
    const auto brightness =
        static_cast<float>(std::lround(std::fabs(std::cos(a)) * flipBrightnessScale + flipBrightnessBase));

    // A point of the picture at its place along the axis between the page's moving edges.
    const auto placed = [&](const Vec3& p) {
        const double along = aboutVertical ? p.x : p.y;
        const double u = (along - lowLine) / (highLine - lowLine);
        const auto moved = static_cast<float>(edges.low + u * (edges.high - edges.low));
        const auto depth = static_cast<float>(edges.lowDepth + u * (edges.highDepth - edges.lowDepth));
        return aboutVertical ? Vec3{moved, p.y, depth} : Vec3{p.x, moved, depth};
    };
    forEachCellPart(mesh, placementRect, [&](GridCell& cell, const Rect& part) {
        const QuadCorners texture = rectCorners(part, brightness);
        cell.begin(true, true);
        drawShadedQuad3D(cell, texture,
                         {placed(texture[0]), placed(texture[1]), placed(texture[2]), placed(texture[3])});
        cell.end();
    });
}

} // namespace zt
