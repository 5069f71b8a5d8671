#pragma once
// Affine bases between picture space and screen space: a 2D one mapping (u, v) to
// origin + u * axisU + v * axisV, and a 3D one mapping weights over three axes. Each keeps the
// inverse of its determinant for the way back.
#include "drawing/geometry/vectors.h"

namespace zt {

struct AffineBasis2 {
    Vec2 origin;
    Vec2 axisU;
    Vec2 axisV;
    double inverseDeterminant = 0;
};

struct AffineBasis3 {
    Vec3 origin;
    Vec3 axis1;
    Vec3 axis2;
    Vec3 axis3;
    double inverseDeterminant = 0;
};

// False for parallel axes; the inverse is then the stored fallback (drawing/drawing_constants.h).
bool initAffineBasis2(AffineBasis2& basis, Vec2 origin, Vec2 axisU, Vec2 axisV);
Vec2 basis2PointAt(const AffineBasis2& basis, Vec2 coordinates);
Vec2 basis2CoordinatesOf(const AffineBasis2& basis, Vec2 point);

// False for a singular basis, which then keeps the determinant itself as its inverse.
bool initAffineBasis3(AffineBasis3& basis, Vec3 origin, Vec3 axis1, Vec3 axis2, Vec3 axis3);
Vec3 basis3PointAt(const AffineBasis3& basis, Vec3 weights);
Vec3 basis3DirectionAt(const AffineBasis3& basis, Vec3 weights);
Vec3 basis3CoordinatesOf(const AffineBasis3& basis, Vec3 point);
// The weights of (p.x, p.y, p.z / s) without dividing p.z first; for s within the band around
// zero the weights stay undivided.
Vec3 basis3CoordinatesOfScaled(const AffineBasis3& basis, Vec3 point, float s);
// Axes (scale, 0, 0), (0, scale, 0) and (0, 0, 1): texture pixels laid flat at the origin,
// scale target pixels each.
AffineBasis3 flatAffineBasis3(Vec3 origin, float scale);
// Origin and axes exactly equal; the inverse is not compared.
bool equalAffineBasis3(const AffineBasis3& a, const AffineBasis3& b);

} // namespace zt
