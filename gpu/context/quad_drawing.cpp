#include "drawing/geometry/affine_basis.h"
#include "gpu/context/camera.h"
#include "gpu/context/feathered_quad_layout.h"
#include "gpu/context/render_context.h"

namespace zt {

namespace {

Vec3 quadCorner(const AffineBasis3& basis, Vec2 eyeOffset, float x, float y) {
    return basis3PointAt(basis, {x - eyeOffset.x, y - eyeOffset.y, 0});
}

} // namespace

uint8_t RenderContext::layoutFeatheredQuad(FeatheredQuadLayout& layout, const AffineBasis3& basis, Vec2 eyeOffset,
                                           const Vec3& eye, const RectF& rect, uint8_t edges) const {
    Vec3* p = layout.points;
    p[5] = quadCorner(basis, eyeOffset, rect.left, rect.top);
    p[6] = quadCorner(basis, eyeOffset, rect.right, rect.top);
    p[9] = quadCorner(basis, eyeOffset, rect.left, rect.bottom);
    p[10] = quadCorner(basis, eyeOffset, rect.right, rect.bottom);

    const Vec2 s5 = projectPoint(p[5], eye, cameraTangent), s6 = projectPoint(p[6], eye, cameraTangent);
    const Vec2 s9 = projectPoint(p[9], eye, cameraTangent), s10 = projectPoint(p[10], eye, cameraTangent);
    const Vec2 left = deltaVec2(s5, s9), top = deltaVec2(s6, s5), right = deltaVec2(s10, s6),
               bottom = deltaVec2(s9, s10);
    // A quad seen nearly edge-on has no outside to fade into.
    if (edgesTooClose(left, top) || edgesTooClose(right, top) || edgesTooClose(left, bottom) ||
        edgesTooClose(right, bottom))
        edges = 0;

    // The edges run round the quad one way on the screen when it is seen from the side its
    // normal points away to, the other way from behind; the outward normal turns with them.
    // One pixel on the screen, whatever the zoom: the normal is in scene units per pixel.
    const bool away = isFacingAway(basis, eye);
    const auto outward = [&](Vec2 edge, uint8_t bit, double unitsPerPixel) -> Vec2 {
        if (!(edges & bit)) return {};
        const Vec2 normal = normalizeVec2MaxNorm(away ? perpendicularVec2Reverse(edge) : perpendicularVec2(edge));
        return scaleVec2(normal, static_cast<float>(unitsPerPixel));
    };
    const Vec2 leftNormal = outward(left, featherLeft, unitsPerPixelX_);
    const Vec2 topNormal = outward(top, featherTop, unitsPerPixelY_);
    const Vec2 rightNormal = outward(right, featherRight, unitsPerPixelX_);
    const Vec2 bottomNormal = outward(bottom, featherBottom, unitsPerPixelY_);
    // A move scaled like this projects to the same screen distance at the corner's depth.
    const auto moved = [&](const Vec3& corner, Vec2 normal) {
        const double scale = featherDepthNumerator - corner.z * cameraTangent / eye.z;
        return addVec3(corner, vec3FromVec2(scaleVec2(normal, static_cast<float>(scale)), 0));
    };
    p[1] = moved(p[5], topNormal);
    p[4] = moved(p[5], leftNormal);
    p[2] = moved(p[6], topNormal);
    p[7] = moved(p[6], rightNormal);
    p[8] = moved(p[9], leftNormal);
    p[13] = moved(p[9], bottomNormal);
    p[11] = moved(p[10], rightNormal);
    p[14] = moved(p[10], bottomNormal);
    p[0] = sumVec3(p[5], deltaVec3(p[5], p[1]), deltaVec3(p[5], p[4]));
    p[3] = sumVec3(p[6], deltaVec3(p[6], p[2]), deltaVec3(p[6], p[7]));
    p[12] = sumVec3(p[9], deltaVec3(p[9], p[8]), deltaVec3(p[9], p[13]));
    p[15] = sumVec3(p[10], deltaVec3(p[10], p[11]), deltaVec3(p[10], p[14]));

    Vec2* uv = layout.coordinates;
    uv[0] = uv[1] = uv[4] = uv[5] = {rect.left, rect.top};
    uv[2] = uv[3] = uv[7] = uv[6] = {rect.right, rect.top};
    uv[8] = uv[12] = uv[13] = uv[9] = {rect.left, rect.bottom};
    uv[11] = uv[14] = uv[15] = uv[10] = {rect.right, rect.bottom};
    return edges;
}

} // namespace zt
