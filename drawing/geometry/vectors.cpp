/*
 * Does component-wise float arithmetic on vectors passed by value, with a few scalar helpers
 * beneath it and no stored state. Longer operations are composed of shorter ones: a distance is
 * the length of a difference, and dividing or normalizing scales by a reciprocal once isNonZero
 * has let the divisor through.
 */
#include "drawing/geometry/vectors.h"

#include <cmath>

#include "drawing/drawing_constants.h"

namespace zt {

namespace {

float lengthVec3(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

float minFloat(float a, float b) {
    return a < b ? a : b;
}

float maxFloat(float a, float b) {
    return a > b ? a : b;
}

float clampFloat(float v, float lo, float hi) {
    // Testing lo first decides the result for a reversed range: 5 between 10 and 0 gives 10. A NaN
    // v fails both tests and comes out as hi.
    if (lo > v) return lo;
    return v <= hi ? v : hi;
}

bool isNonZero(double x) {
    // The bounds themselves count as zero, and so does a NaN, because both comparisons are then
    // false.
    return x < nonZeroLowerBound || x > nonZeroUpperBound;
}

Vec2 makeVec2(float x, float y) {
    return {x, y};
}

Vec2 makeSize2(float width, float height) {
    return {width, height};
}

Vec2 vec2FromPoint(int32_t x, int32_t y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

Vec3 makeVec3(float x, float y, float z) {
    return {x, y, z};
}

Vec3 vec3FromVec2(Vec2 v, float z) {
    return {v.x, v.y, z};
}

void assignVec3(Vec3& target, float x, float y, float z) {
    target = makeVec3(x, y, z);
}

void assignVec3FromVec2(Vec3& target, Vec2 v, float z) {
    target = vec3FromVec2(v, z);
}

Vec2 offsetVec2(Vec2 v, float dx, float dy) {
    return {v.x + dx, v.y + dy};
}

Vec2 addVec2(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}

Vec3 addVec3(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 sumVec3(Vec3 a, Vec3 b, Vec3 c) {
    return addVec3(addVec3(a, b), c);
}

Vec2 deltaVec2(Vec2 from, Vec2 to) {
    return {to.x - from.x, to.y - from.y};
}

Vec3 deltaVec3(Vec3 from, Vec3 to) {
    return {to.x - from.x, to.y - from.y, to.z - from.z};
}

Vec2 scaleVec2(Vec2 v, float f) {
    return {v.x * f, v.y * f};
}

Vec3 scaleVec3(Vec3 v, float f) {
    return {v.x * f, v.y * f, v.z * f};
}

Vec2 combineVec2(Vec2 a, Vec2 b, float wa, float wb) {
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb};
}

Vec3 combineVec3(Vec3 a, Vec3 b, float wa, float wb) {
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb};
}

Vec3 combine3Vec3(Vec3 a, Vec3 b, Vec3 c, float wa, float wb, float wc) {
    return {a.x * wa + b.x * wb + c.x * wc, a.y * wa + b.y * wb + c.y * wc, a.z * wa + b.z * wb + c.z * wc};
}

float dotVec2(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

Vec3 crossVec3(Vec3 a, Vec3 b) {
    // The order of the arguments sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), swapped
    // it gives (0, 0, -1).
    return {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}

float lengthVec2(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float distanceVec3(Vec3 a, Vec3 b) {
    return lengthVec3(deltaVec3(a, b));
}

bool equalVec2(Vec2 a, Vec2 b) {
    return a.x == b.x && a.y == b.y;
}

// Negation toggles the sign bit only, so zeros and NaNs flip too.
Vec2 perpendicularVec2(Vec2 v) {
    return {v.y, -v.x};
}

Vec2 perpendicularVec2Reverse(Vec2 v) {
    return {-v.y, v.x};
}

Vec2 divideVec2(Vec2 v, float s) {
    // One reciprocal serves both components, so a result can differ in its last bit from a direct
    // division.
    return isNonZero(s) ? scaleVec2(v, 1 / s) : v;
}

Vec3 normalizeVec3(Vec3 v) {
    const float length = lengthVec3(v);
    // A caller cannot count on unit length: a zero vector comes back as zero.
    return isNonZero(length) ? scaleVec3(v, 1 / length) : v;
}

Vec2 normalizeVec2MaxNorm(Vec2 v) {
    // For (3, -4) the divisor is 4 and the result (0.75, -1): the larger component ends at about 1
    // in size and the direction is kept.
    const float m = maxFloat(std::fabs(v.x), std::fabs(v.y));
    return isNonZero(m) ? scaleVec2(v, 1 / m) : v;
}

} // namespace zt
