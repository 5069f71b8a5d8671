/*
 * Draws a box style into pictures and links the per-size entries meant to hold them. imageForSize
 * finds or makes an entry without drawing; render is a separate call that fills the box directly
 * or goes through the shared rasterizer. Renderer and entries point at each other without
 * references, so whichever goes first must clear the link: teardown orphans the entries, unlink
 * drops a single one. Changing a colour, width or radius leaves entries already linked as they
 * are.
 */
#include "gui/style/box_renderer.h"

#include <cmath>
#include <utility>

#include "drawing/drawing_constants.h"
#include "drawing/fills/blended_fills.h"
#include "drawing/geometry/fixed_point.h"
#include "drawing/geometry/path.h"
#include "drawing/raster/shared_rasterizer.h"
#include "foundation/core/assert.h"
#include "imaging/loading/bitmap_image_source.h"

namespace zt {

namespace {

// Detaches the shared rasterizer's target also when drawing raises, so that the next box can
// attach its own.
class AttachedTarget {
public:
    AttachedTarget(Rasterizer* rasterizer, Bitmap* target)
        : rasterizer_(rasterizer) {
        rasterizer_->attachTarget(target);
    }
    ~AttachedTarget() {
        if (rasterizer_->target()) rasterizer_->detachTarget();
    }
    AttachedTarget(const AttachedTarget&) = delete;
    AttachedTarget& operator=(const AttachedTarget&) = delete;

private:
    Rasterizer* rasterizer_;
};

Ref<ImageHandle> ownedHandle(Bitmap* picture) {
    ZT_ASSERT(handleFromImage, "no picture handles: the picture operations are not started");
    return handleFromImage(picture, true, String());
}

} // namespace

Ref<BoxRenderer> BoxRenderer::create(float scale) {
    return Ref<BoxRenderer>::adopt(new BoxRenderer(scale));
}

void BoxRenderer::teardown() {
    // Entries still held elsewhere no longer reach back into this renderer.
    for (StyleImage*& head : chains_)
        for (StyleImage* entry = std::exchange(head, nullptr); entry; entry = std::exchange(entry->chainNext_, nullptr))
            entry->renderer_ = nullptr;
    RefCountedObject::teardown();
}

// 100 x 30 gives 130 and so chain 2. A sum of -1 gives 63, where a signed remainder would give -1
// and index outside chains_. The sum is taken in 64 bits because two large sides could overflow
// 32.
int32_t BoxRenderer::chainOf(int32_t width, int32_t height) {
    // The low bits of the two's complement sum are its value mod 64, also below 0.
    return static_cast<int32_t>(static_cast<uint64_t>(int64_t(width) + height) % chainCount);
}

Ref<StyleImage> BoxRenderer::imageForSize(int32_t width, int32_t height) {
    const int32_t chain = chainOf(width, height);
    // Sizes with equal sums share a chain (100 x 30 and 30 x 100 are both in 2), so both sides are
    // compared.
    for (StyleImage* entry = chains_[chain]; entry; entry = entry->chainNext_)
        if (entry->size_.width == width && entry->size_.height == height) return Ref<StyleImage>::share(entry);
    Ref<StyleImage> entry = createImage(width, height);
    entry->renderer_ = this;
    // unlink finds the chain again from size_, so it must be the size that was hashed here,
    // whatever an override of createImage stored.
    entry->size_ = {width, height};
    entry->chainNext_ = chains_[chain];
    chains_[chain] = entry.get();
    return entry;
}

void BoxRenderer::unlink(StyleImage* entry) {
    // link is the address of the pointer that leads to the entry, so removing the head needs no
    // case of its own.
    StyleImage** link = &chains_[chainOf(entry->size_.width, entry->size_.height)];
    while (*link && *link != entry) link = &(*link)->chainNext_;
    ZT_ASSERT(*link, "style image missing from its renderer's chain");
    *link = entry->chainNext_;
    entry->chainNext_ = nullptr;
}

Ref<StyleImage> BoxRenderer::createImage(int32_t width, int32_t height) {
    Ref<StyleImage> entry = StyleImage::create(width, height);
    entry->setRectangularHit(cornerRadius_ == 0);
    return entry;
}

Ref<ImageHandle> BoxRenderer::render(int32_t width, int32_t height) {
    if (isTransparentColor(fillColor_) && isTransparentColor(borderColor_)) return nullptr;
    // The fraction is taken from the unscaled width; renderSquare rounds the scaled one.
    if (cornerRadius_ < squareBoxRadiusThreshold && borderWidth_ - std::trunc(borderWidth_) < wholeBorderTolerance)
        return renderSquare(width, height);
    return renderWithRasterizer(width, height);
}

Ref<ImageHandle> BoxRenderer::renderSquare(int32_t width, int32_t height) {
    Ref<Bitmap> picture = createBitmapForAlpha(width, height, !isOpaqueColor(fillColor_));
    // The picture is premultiplied when the fill is translucent: the fill colour is stored in
    // that form, as the frame's blended bands are.
    fillBitmapRect(picture.get(), {0, 0, width, height}, premultiplyColor(fillColor_));
    // A width of 1 at scale 1.25 becomes a frame of 1 pixel.
    const int32_t frame = roundToInt32(borderWidth_ * scale_);
    fillRectFrame(picture.get(), {0, 0, width, height}, frame, frame, borderColor_);
    return ownedHandle(picture.get());
}

Ref<ImageHandle> BoxRenderer::renderWithRasterizer(int32_t width, int32_t height) {
    Rasterizer* rasterizer = sharedRasterizer();
    Ref<Bitmap> picture = Bitmap::create(width, height, bgra32Format);
    {
        // The inner block detaches the picture before it is wrapped in a handle.
        AttachedTarget attached(rasterizer, picture.get());
        rasterizer->setPaintColor(fillColor_);
        const float border = borderWidth_ * scale_;
        // The border's centre line lies half its width inside the box.
        const float inset = border / 2;
        // A 100 wide box with a border of 2 has inset 1 and inner width 98: the centre line runs
        // from 1 to 99, and the border covers 0 to 2 and 98 to 100.
        const float innerWidth = float(width) - 2 * inset, innerHeight = float(height) - 2 * inset;
        Path path;
        if (cornerRadius_ > 0) {
            // Stops at half the inner height, where the corners meet: a box 20 high with a border
            // of 2 gets at most 9.
            const float radius = minFloat(cornerRadius_ * scale_, (float(height) - border) / 2);
            addRoundRectPath(path, inset, inset, innerWidth, innerHeight, radius);
            // The fill reaches the border's centre line, so the stroke's inner half overlaps it
            // and no gap shows between them.
            rasterizer->fillPath(path, false);
            if (borderWidth_ > 0) {
                rasterizer->setPaintColor(borderColor_);
                rasterizer->strokePath(path, border, true);
            }
        } else {
            addRectPath(path, inset, inset, innerWidth, innerHeight);
            rasterizer->fillPath(path, false);
            if (borderWidth_ > 0) {
                // Empties the path for reuse; otherwise the rectangle just filled would be part of
                // the border's fill as well.
                path.count = 0;
                // A ring from the box's edge to the border's width inside it.
                addFramePath(path, inset, inset, innerWidth, innerHeight, inset);
                rasterizer->setPaintColor(borderColor_);
                rasterizer->fillPath(path, false);
            }
        }
    }
    return ownedHandle(picture.get());
}

} // namespace zt
