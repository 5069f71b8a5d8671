/*
 * Maps scene points to the screen and screen points back onto a plane, and judges which way a
 * plane faces and whether two edges can form a usable corner. The arithmetic runs mostly in double
 * and narrows to float in the results. Projecting and unprojecting undo each other only when given
 * the same eye and tangent.
 */
#include "gpu/context/camera.h"

#include <cmath>

#include "foundation/core/assert.h"

namespace zt {

Vec2 projectPoint(const Vec3& point, const Vec3& eye, double tangent) {
    const double d = static_cast<double>(point.z) * tangent - eye.z;
    // With eye.z = -600 and point.z = 0, d is 600 and the result is point.x itself. A |d| under
    // the minimum takes the fixed positive factor, whatever its sign, which avoids dividing by
    // zero.
    const double f = std::fabs(d) >= projectionMinDepth ? projectionNumerator / d : projectionFarFactor;
    return {static_cast<float>(eye.x + (eye.x - point.x) * eye.z * f),
            static_cast<float>(eye.y + (eye.y - point.y) * eye.z * f)};
}

bool isFacingAway(const AffineBasis3& basis, const Vec3& eye) {
    const Vec3 seen{eye.x, eye.y, static_cast<float>(eye.z / cameraTangent)};
    return basis3CoordinatesOf(basis, seen).z < 0;
}

Vec3 unprojectToPlane(Vec2 screen, const AffineBasis3& basis, const Vec3& eye, double tangent) {
    ZT_ASSERT(eye.z != 0, "unprojection from an eye at depth 0");
    // projectPoint inverted: the points drawn at screen lie on screen + z * ray, ray.z = 1.
    const double along = -tangent / eye.z;
    const double rayX = (static_cast<double>(screen.x) - eye.x) * along;
    const double rayY = (static_cast<double>(screen.y) - eye.y) * along;
    const Vec3 n = crossVec3(basis.axis1, basis.axis2);
    // The normal is not of unit length, so this term scales with the axes. Near zero the ray runs
    // along the plane; the clamp keeps the sign, and an exact 0 becomes positive.
    double denominator = n.x * rayX + n.y * rayY + n.z;
    if (std::fabs(denominator) < planeMinDenominator)
        denominator = denominator < 0 ? -planeMinDenominator : planeMinDenominator;
    // Solves n . (screen + z * ray - origin) = 0 for z.
    const double z =
        (n.x * (static_cast<double>(basis.origin.x) - screen.x) +
         n.y * (static_cast<double>(basis.origin.y) - screen.y) + n.z * static_cast<double>(basis.origin.z)) /
        denominator;
    return {static_cast<float>(screen.x + rayX * z), static_cast<float>(screen.y + rayY * z), static_cast<float>(z)};
}

bool edgesTooClose(Vec2 a, Vec2 b) {
    const double aa = static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y;
    const double bb = static_cast<double>(b.x) * b.x + static_cast<double>(b.y) * b.y;
    // Tested first so that the division below never meets a zero length.
    if (aa <= edgeMinSquaredLength || bb <= edgeMinSquaredLength) return true;
    const double dot = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y;
    // Squaring makes opposite directions count as parallel too. For (1, 0) and (1, 0.02) it gives
    // 1 / 1.0004, about 0.9996: too close. With 0.03 it is about 0.9991, which passes.
    return dot * dot / (aa * bb) > edgeMaxSquaredCosine;
}

void setIdentity(host::D3DMATRIX& matrix) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) matrix.m[row][column] = row == column ? 1.0f : 0.0f;
}

} // namespace zt
