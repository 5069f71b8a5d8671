#include "drawing/raster/stroke_outline.h"

#include "drawing/drawing_constants.h"

namespace zt {

namespace {

// One pass over the segments from points[from] toward points[to], offset to the pass's left.
void addOffsetPass(EdgeList& edges, const Vec2* points, int32_t from, int32_t to, float width, bool startsFigure) {
    const int32_t step = to > from ? 1 : -1;
    for (int32_t i = from; i != to; i += step) {
        const Vec2 a = points[i], b = points[i + step];
        const Vec2 d{b.y - a.y, a.x - b.x};
        // Scaled to width / chordTolerance: half the width with the tolerance of 2.
        const Vec2 n = divideVec2(d, (chordTolerance / width) * lengthVec2(d));
        const Vec2 start = addVec2(a, n);
        if (i == from && startsFigure)
            edges.moveTo(start);
        else
            edges.lineTo(start);
        edges.lineTo(addVec2(b, n));
    }
}

} // namespace

void addStrokeOutline(EdgeList& edges, const Vec2* points, int32_t count, float width, bool closed) {
    addOffsetPass(edges, points, 0, count - 1, width, true);
    addOffsetPass(edges, points, count - 1, 0, width, closed);
}

} // namespace zt
