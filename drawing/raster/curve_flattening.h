#pragma once
// Bezier curves as lines: the parameter interval is halved until a chord is short in both axes
// or the interval reaches its minimum (drawing_constants.h), and each piece ends in one line.
#include "drawing/geometry/vectors.h"

namespace zt {

// Receives the end point of each line, in order.
struct LineSink {
    void (*lineTo)(void* context, Vec2 point) = nullptr;
    void* context = nullptr;
};

// From start through the control point(s) to end; the last line ends exactly at end.
void flattenQuadratic(Vec2 start, Vec2 control, Vec2 end, const LineSink& sink);
void flattenCubic(Vec2 start, Vec2 control1, Vec2 control2, Vec2 end, const LineSink& sink);

// Both |dx| and |dy| below the chord tolerance.
bool isShortChord(float dx, float dy);

} // namespace zt
