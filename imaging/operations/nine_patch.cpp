/*
 * Keeps a private bgra32 copy of a skin picture and draws it as nine cells, so that corners keep
 * their size while edges and centre stretch. The same edge calculation cuts both the copy and the
 * destination, which pairs each source cell with its target cell. A centre of one colour is
 * noticed when the patch is assigned, and drawing then fills it instead of stretching.
 */
#include "imaging/operations/nine_patch.h"

#include <algorithm>
#include <string>

#include "drawing/drawing_constants.h"
#include "foundation/core/assert.h"
#include "imaging/operations/picture_blending.h"

namespace zt {

namespace {

// The inner edges of one axis over lo..hi with insets a (start) and b (end).
void innerEdges(int32_t lo, int32_t hi, int32_t a, int32_t b, int32_t& first, int32_t& second) {
    // Negative insets count as 0, and the sums are 64-bit so that extreme edges cannot overflow.
    // lo must not exceed hi, as std::clamp needs ordered bounds.
    const int64_t start = std::max(a, 0), end = std::max(b, 0);
    // When the insets overlap, both edges meet at mid and the middle cell is empty: over 0..10
    // with insets 8 and 6, mid is (8 + 4) / 2 = 6 and both edges become 6. Over 0..100 with insets
    // 10 and 20, mid is 45 and the edges stay 10 and 80.
    const int64_t mid = std::clamp<int64_t>((int64_t{lo} + start + hi - end) / 2, lo, hi);
    first = static_cast<int32_t>(std::min(lo + start, mid));
    second = static_cast<int32_t>(std::max(hi - end, mid));
}

// Edge k (0..3) of an axis.
int32_t edge(int32_t k, int32_t lo, int32_t first, int32_t second, int32_t hi) {
    // k reaches 3 because a cell's far side is asked for as its index plus 1.
    const int32_t edges[4] = {lo, first, second, hi};
    return edges[k];
}

bool hasPixels(const Rect& r) {
    return r.width() >= 1 && r.height() >= 1;
}

} // namespace

void NinePatch::assign(NinePatch& patch, Image* picture, const Rect& sourceRect, int32_t left, int32_t top,
                       int32_t right, int32_t bottom) {
    // Everything is cleared first, so the early return leaves an empty patch that draws nothing.
    // The old copy is released before picture is read, so picture must not be kept alive by this
    // patch alone.
    patch.image.reset();
    patch.flags = 0;
    patch.size = emptyRect;
    patch.insets = emptyRect;
    // The rectangle comes from a skin file: an empty one gives no copy rather than a broken picture.
    if (!picture || sourceRect.isEmpty()) return;
    const int32_t width = sourceRect.width(), height = sourceRect.height();
    patch.image = Bitmap::create(width, height, bgra32Format);
    patch.image->copyFrom({0, 0, width, height}, picture, sourceRect.left, sourceRect.top);
    patch.size = {0, 0, width, height};
    // This Rect holds four distances from the sides, not a position.
    patch.insets = {left, top, right, bottom};
    Rect centre;
    nineCellRect(centre, 1, 1, patch.size, patch.insets);
    if (!centre.isEmpty() && isUniformRect(patch.image.get(), centre)) patch.flags |= uniformCentre;
}

void NinePatch::assignWhole(NinePatch& patch, Image* picture, int32_t left, int32_t top, int32_t right,
                            int32_t bottom) {
    const Rect whole = picture ? Rect{0, 0, picture->width(), picture->height()} : emptyRect;
    assign(patch, picture, whole, left, top, right, bottom);
}

void NinePatch::clear(NinePatch& patch) {
    assignWhole(patch, nullptr, 0, 0, 0, 0);
}

void nineCellRect(Rect& out, int32_t column, int32_t row, const Rect& bounds, const Rect& insets) {
    ZT_ASSERT(column >= 0 && column <= 2 && row >= 0 && row <= 2,
              "nine-patch cell " + std::to_string(column) + ", " + std::to_string(row));
    int32_t x1, x2, y1, y2;
    innerEdges(bounds.left, bounds.right, insets.left, insets.right, x1, x2);
    innerEdges(bounds.top, bounds.bottom, insets.top, insets.bottom, y1, y2);
    // Neighbouring cells share an edge value, so the nine cells cover bounds without gaps or
    // overlaps.
    out = {edge(column, bounds.left, x1, x2, bounds.right), edge(row, bounds.top, y1, y2, bounds.bottom),
           edge(column + 1, bounds.left, x1, x2, bounds.right), edge(row + 1, bounds.top, y1, y2, bounds.bottom)};
}

void drawNinePatchClipped(Image* target, const Rect& destRect, const Rect& clip, const NinePatch& patch) {
    ZT_ASSERT(target && target->format() == bgra32Format, "nine-patch drawn into a picture that is not bgra32");
    if (!patch.image) return;
    Bitmap* copy = patch.image.get();
    ZT_ASSERT(copy->format() == bgra32Format, "nine-patch copy that is not bgra32");
    Rect visible;
    if (!intersectRect(visible, destRect, clip)) return;
    for (int32_t row = 0; row < 3; ++row) {
        for (int32_t column = 0; column < 3; ++column) {
            Rect destCell, sourceCell, shown;
            nineCellRect(destCell, column, row, destRect, patch.insets);
            nineCellRect(sourceCell, column, row, patch.size, patch.insets);
            // Small destinations or large insets leave some cells empty, and those have nothing to
            // draw or to sample.
            if (!hasPixels(destCell) || !hasPixels(sourceCell)) continue;
            if (row == 1 && column == 1 && (patch.flags & NinePatch::uniformCentre)) {
                if (intersectRect(shown, destCell, clip))
                    fillRectArgb(target, shown, copy->row32(sourceCell.top)[sourceCell.left]);
            } else if (destCell.width() != sourceCell.width() || destCell.height() != sourceCell.height()) {
                // The whole cells go along with the visible part because the scale follows from
                // them; shown only limits what is painted.
                if (intersectRect(shown, destCell, clip)) stretchBlendRect(target, copy, destCell, sourceCell, shown);
            } else {
                // Cells of equal size need no scaling. These are copies because clipping moves the
                // origins and shrinks the size.
                int32_t x = destCell.left, y = destCell.top, width = destCell.width(), height = destCell.height();
                int32_t sourceX = sourceCell.left, sourceY = sourceCell.top;
                if (clipCopyRects(x, y, width, height, sourceX, sourceY, target->size(), copy->size()))
                    blendImageRect(target, copy, x, y, width, height, sourceX, sourceY, clip);
            }
        }
    }
}

void drawNinePatch(Image* target, const Rect& destRect, const NinePatch& patch) {
    ZT_ASSERT(target, "nine-patch drawn into no picture");
    drawNinePatchClipped(target, destRect, {0, 0, target->width(), target->height()}, patch);
}

} // namespace zt
