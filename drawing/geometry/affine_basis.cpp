/*
 * Maps between weights along a set of axes and points, in two and three dimensions. The init
 * functions store the axes with the inverse of their determinant, and must run first because the
 * CoordinatesOf functions multiply by that inverse instead of dividing. The PointAt functions go
 * the other way and need only the origin and axes, so they work for a singular basis too.
 */
#include "drawing/geometry/affine_basis.h"

#include "drawing/drawing_constants.h"

namespace zt {

namespace {

// The determinant of the three vectors as columns, in 64 bits.
double determinant3(Vec3 a, Vec3 b, Vec3 c) {
    // Expanded along the x components. Swapping two arguments flips the sign, so callers must keep
    // the axis order.
    return double(a.x) * (double(b.y) * c.z - double(c.y) * b.z) -
           double(b.x) * (double(a.y) * c.z - double(c.y) * a.z) +
           double(c.x) * (double(a.y) * b.z - double(b.y) * a.z);
}

// Cramer's rule: each weight is the determinant with d in its axis's column, times the inverse.
Vec3 cramerWeights(const AffineBasis3& basis, Vec3 d) {
    const Vec3 a = basis.axis1, b = basis.axis2, c = basis.axis3;
    // For a singular basis this is the near-zero determinant itself, so the weights stay finite
    // for ordinary input instead of dividing by zero.
    const double inverse = basis.inverseDeterminant;
    return {static_cast<float>(determinant3(d, b, c) * inverse), static_cast<float>(determinant3(a, d, c) * inverse),
            static_cast<float>(determinant3(a, b, d) * inverse)};
}

// 1 / determinant outside the band around zero, else fallback; true for the former.
bool invertDeterminant(double determinant, double fallback, double& inverse) {
    const bool invertible = isNonZero(determinant);
    inverse = invertible ? 1.0 / determinant : fallback;
    return invertible;
}

bool equalVec3(Vec3 a, Vec3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

bool initAffineBasis2(AffineBasis2& basis, Vec2 origin, Vec2 axisU, Vec2 axisV) {
    // The 0 is a placeholder until invertDeterminant sets the inverse. The vectors come by value,
    // so a caller may pass the basis's own fields.
    basis = {origin, axisU, axisV, 0};
    // Single precision, as the axes are.
    const float determinant = axisU.x * axisV.y - axisV.x * axisU.y;
    return invertDeterminant(determinant, singularBasisInverse, basis.inverseDeterminant);
}

Vec2 basis2PointAt(const AffineBasis2& basis, Vec2 coordinates) {
    return addVec2(basis.origin, combineVec2(basis.axisU, basis.axisV, coordinates.x, coordinates.y));
}

Vec2 basis2CoordinatesOf(const AffineBasis2& basis, Vec2 point) {
    const Vec2 d = deltaVec2(basis.origin, point);
    const Vec2 u = basis.axisU, v = basis.axisV;
    // Cramer's rule in two dimensions: with axes (2, 0) and (0, 4) the inverse is 1/8, and an
    // offset d of (4, 8) gives (4 * 4 / 8, 8 * 2 / 8) = (2, 2).
    return {static_cast<float>((d.x * v.y - d.y * v.x) * basis.inverseDeterminant),
            static_cast<float>((d.y * u.x - d.x * u.y) * basis.inverseDeterminant)};
}

bool initAffineBasis3(AffineBasis3& basis, Vec3 origin, Vec3 axis1, Vec3 axis2, Vec3 axis3) {
    basis = {origin, axis1, axis2, axis3, 0};
    const double determinant = determinant3(axis1, axis2, axis3);
    return invertDeterminant(determinant, determinant, basis.inverseDeterminant);
}

Vec3 basis3PointAt(const AffineBasis3& basis, Vec3 weights) {
    return addVec3(basis.origin, basis3DirectionAt(basis, weights));
}

// Leaves the origin out, so the result is a displacement, not a position.
Vec3 basis3DirectionAt(const AffineBasis3& basis, Vec3 weights) {
    return combine3Vec3(basis.axis1, basis.axis2, basis.axis3, weights.x, weights.y, weights.z);
}

Vec3 basis3CoordinatesOf(const AffineBasis3& basis, Vec3 point) {
    return cramerWeights(basis, deltaVec3(basis.origin, point));
}

Vec3 basis3CoordinatesOfScaled(const AffineBasis3& basis, Vec3 point, float s) {
    const Vec3 o = basis.origin;
    // This offset is s times the one wanted, and weights are linear in it, so dividing by s
    // afterwards is enough. With s = 2, origin (0, 0, 1) and point (3, 4, 10) it is (6, 8, 8),
    // twice (3, 4, 10 / 2 - 1).
    const Vec3 weights = cramerWeights(basis, {s * (point.x - o.x), s * (point.y - o.y), point.z - s * o.z});
    return isNonZero(s) ? scaleVec3(weights, 1 / s) : weights;
}

bool equalAffineBasis3(const AffineBasis3& a, const AffineBasis3& b) {
    return equalVec3(a.origin, b.origin) && equalVec3(a.axis1, b.axis1) && equalVec3(a.axis2, b.axis2) &&
           equalVec3(a.axis3, b.axis3);
}

AffineBasis3 flatAffineBasis3(Vec3 origin, float scale) {
    AffineBasis3 basis;
    // The determinant is scale * scale: a scale of 0.5 stores the inverse 4.
    initAffineBasis3(basis, origin, {scale, 0, 0}, {0, scale, 0}, {0, 0, 1});
    return basis;
}

} // namespace zt
