#pragma once
// Float vectors and the scalar helpers of the drawing code. Every division is guarded by
// isNonZero: a value within a small band around zero leaves the vector as it is.
#include <cstdint>

namespace zt {

// Also a size: x is the width, y the height.
struct Vec2 {
    float x = 0;
    float y = 0;
};

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

struct Vec4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
};

// On equality (or a NaN) the second argument.
float minFloat(float a, float b);
float maxFloat(float a, float b);
// lo when lo > v, else v when v <= hi, else hi.
float clampFloat(float v, float lo, float hi);
// True outside the band around zero (bounds in drawing/drawing_constants.h), x widened to 64 bits.
bool isNonZero(double x);

Vec2 makeVec2(float x, float y);
Vec2 makeSize2(float width, float height);
Vec2 vec2FromPoint(int32_t x, int32_t y);
Vec3 makeVec3(float x, float y, float z);
Vec3 vec3FromVec2(Vec2 v, float z);
// The forms that fill an existing vector.
void assignVec3(Vec3& target, float x, float y, float z);
void assignVec3FromVec2(Vec3& target, Vec2 v, float z);

Vec2 offsetVec2(Vec2 v, float dx, float dy);
Vec2 addVec2(Vec2 a, Vec2 b);
Vec3 addVec3(Vec3 a, Vec3 b);
// a + b + c.
Vec3 sumVec3(Vec3 a, Vec3 b, Vec3 c);
// to - from.
Vec2 deltaVec2(Vec2 from, Vec2 to);
Vec3 deltaVec3(Vec3 from, Vec3 to);
Vec2 scaleVec2(Vec2 v, float f);
Vec3 scaleVec3(Vec3 v, float f);
// a * wa + b * wb.
Vec2 combineVec2(Vec2 a, Vec2 b, float wa, float wb);
Vec3 combineVec3(Vec3 a, Vec3 b, float wa, float wb);
Vec3 combine3Vec3(Vec3 a, Vec3 b, Vec3 c, float wa, float wb, float wc);
float dotVec2(Vec2 a, Vec2 b);
Vec3 crossVec3(Vec3 a, Vec3 b);
float lengthVec2(Vec2 v);
float distanceVec3(Vec3 a, Vec3 b);
bool equalVec2(Vec2 a, Vec2 b);
// (y, -x) and (-y, x): a quarter turn each way.
Vec2 perpendicularVec2(Vec2 v);
Vec2 perpendicularVec2Reverse(Vec2 v);

// v * (1 / s); v itself when s is within the band around zero.
Vec2 divideVec2(Vec2 v, float s);
// v / |v|, or v when its length is within the band.
Vec3 normalizeVec3(Vec3 v);
// v / max(|x|, |y|), or v when that is within the band.
Vec2 normalizeVec2MaxNorm(Vec2 v);

} // namespace zt
