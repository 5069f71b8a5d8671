#pragma once
// Rectangles shared by pictures and drawing: integer ones with right and bottom exclusive, and
// float ones. Emptiness is the rule right <= left or bottom <= top, never a comparison with the
// stored empty values (drawing/drawing_constants.h) that operations write for empty results.
#include <cstdint>

#include "drawing/geometry/vectors.h"

namespace zt {

// A position in whole pixels: a painter's origin, where a text's line starts, or a picture's
// offset from it.
struct PixelPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PixelPoint&) const = default;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool isEmpty() const { return right <= left || bottom <= top; }
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

// Ordered comparisons: a NaN component does not make a RectF empty.
struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

Rect makeRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
RectF makeRectF(float left, float top, float right, float bottom);
RectF makeRectFSized(float x, float y, float width, float height);
RectF rectFFromRect(const Rect& rect);
// From the stored origin to (width, height).
RectF rectFFromSize(int32_t width, int32_t height);
// The sums are formed in 64 bits; always true.
bool offsetRectF(RectF& rect, double dx, double dy);
// The overlap of a and b (a's values on ties); false and the stored empty RectF when it is empty.
bool intersectRectF(RectF& out, const RectF& a, const RectF& b);
// The same for integer rectangles: false and the stored empty Rect when they do not overlap.
bool intersectRect(Rect& out, const Rect& a, const Rect& b);
// The rectangle moved by (dx, dy), each side saturated to the int32 range.
Rect offsetRect(const Rect& rect, int32_t dx, int32_t dy);
// True when inner's left and top are not below outer's and its right and bottom not beyond.
bool rectLiesInside(const Rect& inner, const Rect& outer);
bool isEmptyRectF(const RectF& rect);
// Exact; a NaN compares unequal.
bool equalRectF(const RectF& a, const RectF& b);
// Equal corners, or both empty whatever their corners: a target or layer whose size did not
// change.
bool sameRectOrBothEmpty(const Rect& a, const Rect& b);
// Each side to the nearest integer.
Rect roundRectF(const RectF& rect);
float rectFWidth(const RectF& rect);
float rectFHeight(const RectF& rect);
Vec2 rectCenter(const Rect& rect);

} // namespace zt
