/*
 * Cuts rectangles to a clip before the plain fill sees them; the bevel is four such fills, so each
 * band is trimmed, or dropped, on its own.
 */
#include "drawing/fills/clipped_fills.h"

#include <algorithm>

namespace zt {

void fillClippedRect(Bitmap* picture, int32_t left, int32_t top, int32_t right, int32_t bottom, Color color,
                     const Rect& clip) {
    const Rect r{std::max(left, clip.left), std::max(top, clip.top), std::min(right, clip.right),
                 std::min(bottom, clip.bottom)};
    if (r.isEmpty()) return;
    fillBitmapRect(picture, r, color);
}

void fillBevelEdges(Bitmap* picture, const Rect& rect, Color colorA, Color colorB, const Rect& clip) {
    fillClippedRect(picture, rect.left, rect.top, rect.left + 1, rect.bottom - 1, colorA, clip);
    fillClippedRect(picture, rect.left, rect.top, rect.right - 1, rect.top + 1, colorA, clip);
    // From 2 by 2 pixels up, no pixel gets both colours; in a rectangle one pixel wide this band
    // paints over the left one.
    fillClippedRect(picture, rect.right - 1, rect.top, rect.right, rect.bottom, colorB, clip);
    fillClippedRect(picture, rect.left, rect.bottom - 1, rect.right, rect.bottom, colorB, clip);
}

} // namespace zt
