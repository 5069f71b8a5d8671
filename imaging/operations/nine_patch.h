#pragma once
// NinePatch: a private 32-bit copy of a rectangle of a picture with four border insets, drawn over
// any rectangle in 3 x 3 cells: the corners keep their size, the edges stretch along them and the
// centre both ways; a centre of one colour is filled instead of stretched. Skin widgets draw
// their state images with it.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "imaging/pictures/bitmap.h"

namespace zt {

struct NinePatch {
    // Flag: the centre cell of the copy is a single colour.
    static constexpr uint32_t uniformCentre = 1;

    Ref<Bitmap> image;
    // (0, 0, width, height) of the copy, or empty.
    Rect size;
    // The border widths left, top, right and bottom.
    Rect insets;
    uint32_t flags = 0;

    // Replaces the copy by one of sourceRect of picture in bgra32Format (pixels outside the picture
    // transparent). A null picture or an empty rectangle leaves the patch empty.
    static void assign(NinePatch& patch, Image* picture, const Rect& sourceRect, int32_t left, int32_t top,
                       int32_t right, int32_t bottom);
    static void assignWhole(NinePatch& patch, Image* picture, int32_t left, int32_t top, int32_t right, int32_t bottom);
    static void clear(NinePatch& patch);
};

// Cell (column, row), each 0..2, of the grid over bounds: along each axis the inner edges lie at
// the insets, both meeting at the middle when the insets do not fit (the centre is then empty).
// Negative insets count as 0.
void nineCellRect(Rect& out, int32_t column, int32_t row, const Rect& bounds, const Rect& insets);

// Draws the patch over destRect of target (a bgra32 Bitmap or RowImage), only inside clip; an
// empty patch draws nothing.
void drawNinePatchClipped(Image* target, const Rect& destRect, const Rect& clip, const NinePatch& patch);
void drawNinePatch(Image* target, const Rect& destRect, const NinePatch& patch);

} // namespace zt
