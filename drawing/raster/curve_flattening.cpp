/*
 * Turns quadratic and cubic Bezier curves into lines by recursive halving of the parameter range.
 * Both entry points build the control polygon and share subdivide, which hands the end of each
 * finished piece to the sink, in order along the curve. The start itself is never sent, so the
 * sink must already stand on it.
 */
#include "drawing/raster/curve_flattening.h"

#include <cmath>

#include "drawing/drawing_constants.h"

namespace zt {

namespace {

constexpr int flatteningDepth = 32;

// The curve's control polygon; pointAt evaluates it in 64 bits.
struct Quadratic {
    Vec2 a, b, c;
    static double at(double a, double b, double c, double t) {
        const double u = 1 - t;
        return a * (u * u) + 2 * b * t * u + c * (t * t);
    }
    Vec2 pointAt(float t) const {
        return {static_cast<float>(at(a.x, b.x, c.x, t)), static_cast<float>(at(a.y, b.y, c.y, t))};
    }
};

struct Cubic {
    Vec2 a, b, c, d;
    static double at(double a, double b, double c, double d, double t) {
        const double u = 1 - t;
        return a * (u * u * u) + 3 * b * t * (u * u) + 3 * c * (t * t) * u + d * (t * t * t);
    }
    Vec2 pointAt(float t) const {
        return {static_cast<float>(at(a.x, b.x, c.x, d.x, t)), static_cast<float>(at(a.y, b.y, c.y, d.y, t))};
    }
};

template <typename Curve>
void subdivide(const Curve& curve, Vec2 p0, Vec2 p1, float t0, float t1, int depth, const LineSink& sink) {
    --depth;
    if (depth <= 0) return;
    if (t1 - t0 > minFlatteningInterval && !isShortChord(p1.x - p0.x, p1.y - p0.y)) {
        const float tm = (t0 + t1) * 0.5f;
        // The midpoint comes from the whole curve at tm rather than from the two ends, so rounding
        // does not build up over the levels; p1 is passed down untouched, which keeps the end the
        // caller's exact point.
        const Vec2 pm = curve.pointAt(tm);
        subdivide(curve, p0, pm, t0, tm, depth, sink);
        subdivide(curve, pm, p1, tm, t1, depth, sink);
    } else {
        sink.lineTo(sink.context, p1);
    }
}

} // namespace

bool isShortChord(float dx, float dy) {
    return std::fabs(dx) < chordTolerance && std::fabs(dy) < chordTolerance;
}

void flattenQuadratic(Vec2 start, Vec2 control, Vec2 end, const LineSink& sink) {
    subdivide(Quadratic{start, control, end}, start, end, 0.0f, 1.0f, flatteningDepth, sink);
}

void flattenCubic(Vec2 start, Vec2 control1, Vec2 control2, Vec2 end, const LineSink& sink) {
    subdivide(Cubic{start, control1, control2, end}, start, end, 0.0f, 1.0f, flatteningDepth, sink);
}

} // namespace zt
