/*
 * Turns the boxes and leaves of the shapes into shaded triangles and supplies the quarter-turn
 * maths behind their shading. Boxes and leaves become quads, quads become two triangles, and
 * emitTriangle is the one way out to the sink, so a sink has to be set before a render that draws.
 * A finished step is handled as an exact case, so the last frame lands on the given edges with
 * shade 0.
 */
#include "gpu/transitions/shapes/triangle_shape.h"

#include <cmath>
#include <numbers>

#include "foundation/core/assert.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

void TriangleShape::emitTriangle(const Vec3& a, const Vec3& b, const Vec3& c) const {
    ZT_ASSERT(sink_.procedure, "shape drawn without a sink");
    sink_.procedure(sink_.object, TriangleVertices{a, b, c});
}

void TriangleShape::emitQuad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3) const {
    emitTriangle(p0, p1, p3);
    emitTriangle(p1, p2, p3);
}

void TriangleShape::emitBox(const ShapeBox& box, float shade) const {
    // The negated comparisons also drop a box with a NaN edge, not just an empty or inverted one.
    if (!(box.right > box.left) || !(box.bottom > box.top)) return;
    emitQuad(Vec3{box.left, box.top, shade}, Vec3{box.right, box.top, shade}, Vec3{box.right, box.bottom, shade},
             Vec3{box.left, box.bottom, shade});
}

void TriangleShape::emitScaledBox(const ShapeBox& box, float sx, float sy, float shade) const {
    const float cx = (box.left + box.right) / 2;
    const float cy = (box.top + box.bottom) / 2;
    const float hw = (box.right - box.left) / 2 * sx;
    const float hh = (box.bottom - box.top) / 2 * sy;
    // A full scale keeps the box's own edges, so that neighbouring boxes meet without a seam.
    emitBox(ShapeBox{sx >= 1 ? box.left : cx - hw, sy >= 1 ? box.top : cy - hh, sx >= 1 ? box.right : cx + hw,
                     sy >= 1 ? box.bottom : cy + hh},
            shade);
}

void TriangleShape::emitTurningLeaf(float hingeX, float closedX, float p, float vanishY, float freeScale) const {
    if (!(p > 0)) return;
    // The free edge follows a sine: at p = 0.5 it is about 0.707 of the way from the hinge to
    // closedX.
    const float freeX = p >= 1 ? closedX : hingeX + (closedX - hingeX) * turnExtent(p);
    if (!(hingeX != freeX)) return;
    const float top = frame_.top;
    const float bottom = frame_.bottom();
    const float shade = turnShade(p);
    emitQuad(Vec3{hingeX, top, shade}, Vec3{freeX, vanishY + (top - vanishY) * freeScale, shade},
             Vec3{freeX, vanishY + (bottom - vanishY) * freeScale, shade}, Vec3{hingeX, bottom, shade});
}

float stepProgress(float t, float start, float length) {
    // A step without length is a jump at start, which also avoids dividing by 0.
    if (!(length > 0)) return t >= start ? 1.0f : 0.0f;
    const float p = (t - start) / length;
    return p >= 1 ? 1.0f : p > 0 ? p : 0.0f;
}

float turnExtent(float p) {
    if (p >= 1) return 1;
    if (!(p > 0)) return 0;
    return static_cast<float>(std::sin(p * std::numbers::pi / 2));
}

float turnCosine(float p) {
    // The computed cosine of pi / 2 is tiny but not 0, so the end is returned directly.
    if (p >= 1) return 0;
    if (!(p > 0)) return 1;
    return static_cast<float>(std::cos(p * std::numbers::pi / 2));
}

float turnShade(float p) {
    return transitionFullLevel * turnCosine(p);
}

} // namespace zt
