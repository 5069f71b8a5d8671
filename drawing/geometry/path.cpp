/*
 * Builds outlines by appending elements to whatever the path already holds. Each builder works out
 * its corners and passes them in drawing order to addPathElement, which takes a slot from
 * appendPathSlot and fills it. The order matters, since it sets the direction a figure winds.
 */
#include "drawing/geometry/path.h"

#include <limits>
#include <new>

#include "foundation/core/assert.h"

namespace zt {

namespace {

constexpr int32_t firstPathCapacity = 16;

// A closed polygon through the corners in the given order, back to the first.
void addPolygon(Path& path, const float (*corners)[2], int count) {
    addPathElement(path, corners[0][0], corners[0][1], pathMoveTo);
    // The modulo brings the last line back to corner 0, so four corners give one move and four
    // lines.
    for (int i = 1; i <= count; ++i) addPathElement(path, corners[i % count][0], corners[i % count][1], pathLineTo);
}

} // namespace

int32_t appendPathSlot(Path& path) {
    const int32_t capacity = static_cast<int32_t>(path.elements.size());
    ZT_ASSERT(path.count >= 0, "negative path count");
    if (path.count >= capacity) {
        // Checked before doubling, which would otherwise overflow int32.
        if (capacity > std::numeric_limits<int32_t>::max() / 2) throw std::bad_alloc();
        const int32_t grown = capacity == 0 ? firstPathCapacity : capacity * 2;
        ZT_ASSERT(path.count < grown, "path count beyond its elements");
        path.elements.resize(static_cast<size_t>(grown));
    }
    // Growing may move the array, so keep the index rather than a pointer to an element. The count
    // rises only after the resize has succeeded.
    return path.count++;
}

int32_t addPathElement(Path& path, float x, float y, PathCommand command) {
    const int32_t index = appendPathSlot(path);
    path.elements[static_cast<size_t>(index)] = {x, y, command};
    return index;
}

void addRectPath(Path& path, float x, float y, float width, float height) {
    const float corners[4][2] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    addPolygon(path, corners, 4);
}

void addFramePath(Path& path, float x, float y, float width, float height, float d) {
    const float outer[4][2] = {
        {x - d, y - d}, {x + width + d, y - d}, {x + width + d, y + height + d}, {x - d, y + height + d}};
    addPolygon(path, outer, 4);
    // Runs down the left side first, against the outer ring, so the windings cancel inside and a
    // nonzero fill leaves the hole. For a 20 by 10 rectangle at (10, 10) with d = 1, the outer
    // ring spans x 9 to 31 and this one 11 to 29. d must stay below half the shorter side or the
    // inner corners cross.
    const float inner[4][2] = {
        {x + d, y + d}, {x + d, y + height - d}, {x + width - d, y + height - d}, {x + width - d, y + d}};
    addPolygon(path, inner, 4);
}

void addRoundRectPath(Path& path, float x, float y, float width, float height, float r) {
    const float right = x + width, bottom = y + height;
    // Starts r past the corner, exactly where the last corner's curve ends. r should be at most
    // half the shorter side, or the straight parts run backwards.
    addPathElement(path, x + r, y, pathMoveTo);
    // Each side, then the corner after it: control point on the corner, end point past it.
    const float sides[4][6] = {{right - r, y, right, y, right, y + r},
                               {right, bottom - r, right, bottom, right - r, bottom},
                               {x + r, bottom, x, bottom, x, bottom - r},
                               {x, y + r, x, y, x + r, y}};
    for (const auto& side : sides) {
        addPathElement(path, side[0], side[1], pathLineTo);
        addPathElement(path, side[2], side[3], pathQuadraticTo);
        addPathElement(path, side[4], side[5], pathQuadraticTo);
    }
}

} // namespace zt
