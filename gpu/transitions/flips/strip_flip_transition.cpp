/*
 * Composes a frame from two successive renders, each drawing one of two pictures that slide
 * opposite ways, recede and tilt. The parity of the render count decides which one is drawn, so
 * renders must come in pairs, and the odd one also lays the backdrop. Sideways directions add a
 * fading reflection under the picture.
 */
#include "gpu/transitions/flips/strip_flip_transition.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/core/assert.h"
#include "gpu/mesh/grid_mesh.h"
#include "gpu/transitions/flips/flip_support.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

StripFlipTransition::StripFlipTransition(int32_t direction, float depthFactor, float slide, float tiltDegrees)
    : direction_(direction)
    , depthFactor_(depthFactor)
    , slide_(slide)
    , tiltAngle_(static_cast<float>(tiltDegrees / stripFlipTiltDivisor * stripFlipTiltMultiplier)) {
    ZT_ASSERT(direction >= 1 && direction <= stripFlipDirectionCount,
              "strip flip direction " + std::to_string(direction) + " out of range");
    extendsLayerEdges = true;
}

void StripFlipTransition::render(GridMesh& mesh) {
    ++renderCount_;
    const Rect r = mesh.bounds();
    const double fraction = this->fraction();
    const double e = flipEase(fraction);
    const bool odd = renderCount_ % 2 == 1;
    // Only the first render of a pair fills the backdrop; doing it in the second would cover the
    // picture already drawn.
    if (odd) drawBackdrop(mesh);
    // Before the half run the odd render draws the 1 - e picture and the even one the e picture;
    // afterwards they change places. The picture with the larger progress, which recedes farther,
    // is thus drawn first. The e picture starts at rest and the 1 - e picture ends there.
    if ((fraction >= stripFlipHalfRun) != odd)
        drawPicture(mesh, 1 - e, r.left - r.right, r.top - r.bottom);
    else
        drawPicture(mesh, e, r.right - r.left, r.bottom - r.top);
}

void StripFlipTransition::drawPicture(GridMesh& mesh, double x, double dx, double dy) {
    double u = 0;
    double v = 0;
    switch (direction_) {
    case 1:
        u = dx;
        break;
    case 2:
        u = -dx;
        break;
    case 3:
        v = dy;
        break;
    default:
        v = -dy;
        break;
    }
    // At x = 0 the shift, recession and tilt are all 0, leaving the picture in place.
    const double shift = slide_ * std::sin(x * stripFlipSlideAngleScale);
    const double recede = x * std::fabs(dy) * depthFactor_;
    const double tilt = std::sin(x * tiltAngle_);
    // The picture point p moved along (u, v) and tilted about the edge it moves towards.
    const auto displaced = [&](const Vec3& p) {
        double depth = recede;
        if (u > 0)
            depth += (u - p.x) * tilt;
        else if (u < 0)
            depth += p.x * tilt;
        else if (v > 0)
            depth += (v - p.y) * tilt;
        else if (v < 0)
            depth += p.y * tilt;
        return Vec3{static_cast<float>(p.x + u * shift), static_cast<float>(p.y + v * shift),
                    static_cast<float>(depth)};
    };
    // Directions 1 and 2 leave v at 0, so y never moves and the reflection stays joined to the
    // picture's bottom edge.
    const bool reflects = direction_ <= 2;
    const Rect& placement = placementRect;
    const double height = placement.height();
    const auto floorTop = static_cast<int32_t>(std::lround(placement.top + height * stripFlipReflectionStart));
    const double fadeLength = height * stripFlipReflectionFade;
    const auto bottom = static_cast<float>(placement.bottom);
    forEachCellPart(mesh, placement, [&](GridCell& cell, const Rect& part) {
        const QuadCorners texture = rectCorners(part, transitionFullLevel);
        cell.begin(true, true);
        drawShadedQuad3D(cell, texture,
                         {displaced(texture[0]), displaced(texture[1]), displaced(texture[2]), displaced(texture[3])});
        Rect mirrored;
        if (reflects && intersectRect(mirrored, part, Rect{part.left, floorTop, part.right, placement.bottom})) {
            // Mirrored about the placement's bottom, darker the farther below it.
            QuadCorners source = rectCorners(mirrored, 0);
            QuadCorners positions;
            for (size_t i = 0; i < source.size(); ++i) {
                const double below = bottom - source[i].y;
                // Brightness falls linearly to 0 at the fade length: with a length of 120, a point
                // 60 from the bottom gets half the full level.
                source[i].z = static_cast<float>(transitionFullLevel * std::clamp(1 - below / fadeLength, 0.0, 1.0));
                positions[i] = displaced(source[i]);
                // Only y is mirrored, so the reflection shares the picture's slide and depth. With
                // the bottom at 600, y = 540 lands at 660.
                positions[i].y = 2 * bottom - positions[i].y;
            }
            drawShadedQuad3D(cell, source, positions);
        }
        cell.end();
    });
}

} // namespace zt
