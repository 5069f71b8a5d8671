/*
 * Translates painter coordinates to surface coordinates and drops what cannot be seen before it
 * reaches the surface. A paint cycle opens the clip, begins a frame, adds damage, runs the
 * callback, ends the frame and empties the clip again. The drawing calls in between cut their area
 * to clip and damage, then add the origin. Outside a cycle the empty clip makes them draw nothing.
 */
#include "drawing/painter/painter.h"

#include <utility>

#include "drawing/drawing_constants.h"
#include "drawing/text/text_service.h"
#include "foundation/core/assert.h"
#include "gui/services/accent_color.h"

namespace zt {

namespace {

// Floor division, so that a rectangle starting before the tile origin gets the tile that covers
// its first pixel.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    // Division truncates toward zero, so a negative remainder needs one step down: -5 / 10 gives
    // 0, corrected to -1, while -10 / 10 is exact and stays -1. This holds for a positive b only.
    return q * b > a ? q - 1 : q;
}

// Puts the translation back however the drawing ends.
class TranslationRestore {
public:
    TranslationRestore(DrawTransform& transform, float dx, float dy)
        : transform_(transform)
        , dx_(dx)
        , dy_(dy) {
        offsetTransform(transform_, dx_, dy_);
    }
    ~TranslationRestore() { offsetTransform(transform_, -dx_, -dy_); }
    // A copy would take the offset away a second time when it ends.
    TranslationRestore(const TranslationRestore&) = delete;
    TranslationRestore& operator=(const TranslationRestore&) = delete;

private:
    DrawTransform& transform_;
    float dx_, dy_;
};

} // namespace

// The mean is truncated: channels adding up to 383 give 127, which is dark, and 384 give 128,
// which is not.
bool isDarkColor(RgbTriple color) {
    return (int32_t(color.blue) + color.green + color.red) / 3 < 128;
}

Painter::Painter(Ref<DrawingSurface> target)
    : target_(std::move(target)) {
    if (textService) {
        textService->defaultFont(font_);
        font_.transparent = true;
        // Default text keeps its contrast with the windows' background: when the accent colour
        // is as dark (or as light) as the text, text and background colours trade places.
        RgbTriple accent;
        accentColor(accent);
        if (isDarkColor(accent) == isDarkColor(font_.textColor)) std::swap(font_.textColor, font_.backgroundColor);
    }
    resetDrawTransform(transform_);
}

Ref<Painter> Painter::create(Ref<DrawingSurface> target) {
    return Ref<Painter>::adopt(new Painter(std::move(target)));
}

void Painter::teardown() {
    releaseTransformCache(transform_);
    target_.reset();
    RefCountedObject::teardown();
}

void Painter::paint(const Rect& damage) {
    // An origin set during an earlier cycle must not carry over into this one.
    origin_ = paintStartOrigin;
    clip_ = {0, 0, target_->width(), target_->height()};
    // The frame is begun before the damage is added, and the callback runs after both, since
    // visibleRect reads the surface's damage for each drawing call.
    target_->beginFrame();
    if (!damage.isEmpty()) invalidateRect(damage);
    Rect frameDamage;
    try {
        if (paintCallback_.callback) paintCallback_.callback(paintCallback_.context, this);
    } catch (...) {
        // The frame ends either way; only a completed one is presented.
        target_->endFrame();
        clip_ = emptyRect;
        throw;
    }
    frameDamage = target_->endFrame();
    clip_ = emptyRect;
    present(frameDamage);
}

void Painter::invalidateRect(const Rect& rect) {
    Rect area;
    if (intersectRect(area, rect, {0, 0, target_->width(), target_->height()})) target_->addDamage(area);
}

bool Painter::visibleRect(Rect& out) const {
    return intersectRect(out, clip_, target_->damage());
}

bool Painter::clipRect(Rect& out, const Rect& rect) const {
    // The visible area is written to out first and then serves as input and output of the second
    // cut. Only rect is moved by the origin, as clip and damage are already in surface
    // coordinates.
    return visibleRect(out) && intersectRect(out, out, offsetRect(rect, origin_.x, origin_.y));
}

bool Painter::isVisible(const Rect& rect) const {
    Rect area;
    return clipRect(area, rect);
}

void Painter::fillRect(const Rect& rect, Color color) {
    Rect area;
    if (clipRect(area, rect)) target_->fillRect(area, color);
}

void Painter::drawImageAt(ImageHandle* image, const Rect& clip, int32_t x, int32_t y) {
    if (!image) return;
    transform_.translation = vec2FromPoint(x, y);
    drawWithTransform(image, clip, transform_);
}

void Painter::drawImageTransformed(ImageHandle* image, const Rect& clip, DrawTransform& transform) {
    if (image) drawWithTransform(image, clip, transform);
}

void Painter::drawWithTransform(ImageHandle* image, const Rect& clip, DrawTransform& transform) {
    // Taken before the origin is added to the transform, so these bounds are in painter
    // coordinates like clip and can be compared with it directly.
    const Rect bounds = transformedImageBounds(transform, image->info().width, image->info().height);
    Rect area;
    // An image wholly inside clip cannot be cut by it, so the visible area alone is enough.
    // Otherwise clip narrows the area too.
    if (!(rectLiesInside(bounds, clip) ? visibleRect(area) : clipRect(area, clip))) return;
    // The caller's transform is changed in place for the surface call. The guard takes the origin
    // off again on return or exception, so repeated draws do not add it up.
    TranslationRestore moved(transform, static_cast<float>(origin_.x), static_cast<float>(origin_.y));
    Rect touched;
    if (intersectRect(touched, offsetRect(bounds, origin_.x, origin_.y), area))
        target_->drawImage(image, area, transform);
}

void Painter::drawText(MeasuredText* run, PixelPoint point, const Rect& clip) {
    Rect visible;
    if (!visibleRect(visible) || !run) return;
    auto* textRun = dynamic_cast<TextRun*>(run);
    ZT_ASSERT(textRun, "drawText given a " + run->className() + ", not a TextRun");
    // A copy, so that placing the pieces leaves the painter's own translation where it was, unlike
    // drawImageAt.
    DrawTransform local = transform_;
    // Added in 64 bits because origin and point together may pass the 32-bit range.
    const float baseX = static_cast<float>(int64_t(origin_.x) + point.x);
    const float baseY = static_cast<float>(int64_t(origin_.y) + point.y);
    bool clipApplied = false;
    for (int32_t i = 0; i < textRun->pieceCount(); ++i) {
        PixelPoint offset;
        ImageHandle* piece = textRun->piece(i, offset);
        if (!piece) continue;
        const Rect placed = offsetRect({point.x, point.y, static_cast<int32_t>(int64_t(point.x) + piece->info().width),
                                        static_cast<int32_t>(int64_t(point.y) + piece->info().height)},
                                       offset.x, offset.y);
        // The clip is applied once, by the first piece that reaches outside it.
        if (!clipApplied && !rectLiesInside(placed, clip)) {
            clipApplied = true;
            // The narrowed area stays in force for the pieces that follow. When nothing is left of
            // it, none of them could show, so the drawing ends here.
            if (!intersectRect(visible, visible, offsetRect(clip, origin_.x, origin_.y))) return;
        }
        local.translation = {baseX + offset.x, baseY + offset.y};
        Rect touched;
        if (intersectRect(touched, offsetRect(placed, origin_.x, origin_.y), visible))
            target_->drawImage(piece, visible, local);
    }
}

void Painter::tileImage(const Rect& rect, ImageHandle* image, PixelPoint tileOrigin) {
    if (!image) return;
    const int64_t w = image->info().width, h = image->info().height;
    // An empty image would divide by zero below and give loops that never advance.
    if (w <= 0 || h <= 0) return;
    // Start of the grid cell that holds the rectangle's left edge: with origin 0, width 10 and
    // left -5 it is -10, and a right edge of 12 then gives tiles at -10, 0 and 10.
    const int64_t x0 = tileOrigin.x + w * floorDiv(int64_t(rect.left) - tileOrigin.x, w);
    const int64_t y0 = tileOrigin.y + h * floorDiv(int64_t(rect.top) - tileOrigin.y, h);
    for (int64_t y = y0; y < rect.bottom; y += h)
        for (int64_t x = x0; x < rect.right; x += w)
            drawImageAt(image, rect, static_cast<int32_t>(x), static_cast<int32_t>(y));
}

void Painter::blitRect(const Rect& rect) {
    if (rect.isEmpty()) return;
    Ref<BlitRequest> request = BlitRequest::create(target_->targetHandle(), rect);
    target_->blit(request.get());
}

void Painter::present(const Rect&) {}

void Painter::fontExtents(FontExtents& out, const FontSpec& font) {
    queryFontExtents(out, font);
}

Ref<TextRun> Painter::createTextRun(const String& text, int32_t start, int32_t length, const FontSpec& font,
                                    int32_t direction) {
    // The qualifier picks the free function; without it the member would call itself.
    return zt::createTextRun(text, start, length, font, direction);
}

bool Painter::surfaceRequest(void* handle, const Rect& rect) {
    return target_->resize(handle, rect);
}

} // namespace zt
