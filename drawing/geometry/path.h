#pragma once
// Paths: a growable list of move, line, Bezier and close elements that the rasterizer fills and
// strokes. A quadratic segment takes two elements (control, end) and a cubic three (two controls,
// end); the segment starts at the end point of the element before it, and only its first element's
// command is read. After a close the next element must be a move.
#include <cstdint>
#include <vector>

namespace zt {

using PathCommand = int32_t;
constexpr PathCommand pathMoveTo = 0;
constexpr PathCommand pathLineTo = 1;
constexpr PathCommand pathQuadraticTo = 2;
constexpr PathCommand pathCubicTo = 3;
constexpr PathCommand pathClose = 9;

struct PathElement {
    float x = 0;
    float y = 0;
    PathCommand command = pathMoveTo;
};

// The array's length is the capacity; the first count elements are in use.
struct Path {
    std::vector<PathElement> elements;
    int32_t count = 0;
};

// Room for one more element (the storage grows 16, 32, 64, ...); returns its index, the old count.
int32_t appendPathSlot(Path& path);
int32_t addPathElement(Path& path, float x, float y, PathCommand command);

// The builders leave their figures open: the consumer closes them.
void addRectPath(Path& path, float x, float y, float width, float height);
// A ring of width 2d centred on the rectangle's edge: the outer rectangle clockwise on screen,
// the inner one the other way round.
void addFramePath(Path& path, float x, float y, float width, float height, float d);
// Clockwise from the top edge; each corner is one quadratic segment controlled by the corner.
void addRoundRectPath(Path& path, float x, float y, float width, float height, float r);

} // namespace zt
