/*
 * Keeps a surface's target, size and damage, and paints colours and pictures into its 24-bit back
 * buffer. A resize makes the buffer through the subclass; without one, both drawing calls return
 * at once. Pictures are drawn only inside the damage, so damage has to be added before they are
 * drawn, and ending the frame empties it again. A picture passes through placement, clipping, a
 * choice of pixel format and, when scaled, the transform's cache before a row blender or a plain
 * copy writes it.
 */
#include "drawing/surfaces/drawing_surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "drawing/drawing_constants.h"
#include "drawing/geometry/fixed_point.h"
#include "drawing/surfaces/row_blenders.h"
#include "foundation/core/assert.h"
#include "imaging/operations/resample.h"

namespace zt {

namespace {

// Adds in 64 bits and clamps, so an edge far out stays at the limit instead of wrapping:
// 2147483000 + 1000 gives 2147483647.
int32_t saturatedSum(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

bool isBackBufferFormat(PixelFormat* format) {
    return format && (format == bgr24Format || format == rgb24Format);
}

// The transform's scaled copy of the picture at w x h in format, made when the cache holds
// another picture or size; null when the picture cannot be resampled.
RowImage* scaledCopy(DrawTransform& transform, ImageHandle* image, int32_t w, int32_t h, PixelFormat* format) {
    // The slot may be empty or hold another type of object; either way the cast gives null and the
    // slot gets a new cache. The returned image belongs to that cache, so it is only borrowed
    // until the next store or the loss of the cache.
    auto* cache = dynamic_cast<ScaledImageCache*>(transform.cache.get());
    if (!cache) {
        Ref<ScaledImageCache> fresh = ScaledImageCache::create();
        cache = fresh.get();
        transform.cache = std::move(fresh);
    }
    if (cache->holds(image, w, h)) return cache->image();
    Image* full = image->source()->level(0, format, &RowImage::classInfo);
    Ref<RowImage> copy = createWrappedBitmap(w, h, format);
    if (!full || !copy || !resampleImage(copy.get(), full)) {
        // Emptying the cache drops the former copy and makes the next draw try again.
        cache->store(nullptr, nullptr);
        return nullptr;
    }
    cache->store(image, std::move(copy));
    return cache->image();
}

} // namespace

Ref<BlitRequest> BlitRequest::create(void* targetHandle, const Rect& rect) {
    return Ref<BlitRequest>::adopt(new BlitRequest(targetHandle, rect));
}

bool DrawingSurface::isAccelerated() const {
    return false;
}

// Only records the target. The back buffer stays as it was; replacing it is the work of resize.
void DrawingSurface::setTarget(void* handle, const Rect& rect) {
    targetHandle_ = handle;
    targetOrigin_ = {rect.left, rect.top};
    width_ = rect.width();
    height_ = rect.height();
}

bool DrawingSurface::resize(void* handle, const Rect& rect) {
    // Compared before setTarget overwrites the old values. The handle is not part of the test: a
    // new handle alone is stored, but the buffer stays and the answer is false.
    const bool same =
        targetOrigin_ == PixelPoint{rect.left, rect.top} && width_ == rect.width() && height_ == rect.height();
    setTarget(handle, rect);
    if (same) return false;
    backBuffer_.reset();
    if (width_ <= 0 || height_ <= 0) return true;
    backBuffer_ = createBackBuffer(width_, height_);
    ZT_ASSERT(backBuffer_ && isBackBufferFormat(backBuffer_->format()),
              className() + " made a back buffer of " + (backBuffer_ ? "another format" : "nothing"));
    return true;
}

Rect DrawingSurface::bounds() const {
    return {targetOrigin_.x, targetOrigin_.y, saturatedSum(targetOrigin_.x, width_),
            saturatedSum(targetOrigin_.y, height_)};
}

Rect DrawingSurface::addDamage(const Rect& rect) {
    if (rect.isEmpty()) return damage_;
    // An empty damage is replaced, not united: with an empty rectangle at the origin, adding (50,
    // 50, 60, 60) would otherwise give (0, 0, 60, 60).
    if (damage_.isEmpty())
        damage_ = rect;
    else
        damage_ = {std::min(damage_.left, rect.left), std::min(damage_.top, rect.top),
                   std::max(damage_.right, rect.right), std::max(damage_.bottom, rect.bottom)};
    return damage_;
}

void DrawingSurface::beginFrame() {}

Rect DrawingSurface::endFrame() {
    return std::exchange(damage_, emptyRect);
}

bool DrawingSurface::blit(BlitRequest*) {
    return false;
}

void DrawingSurface::fillRect(const Rect& rect, Color color) {
    if (!backBuffer_ || isTransparentColor(color)) return;
    // Opaque colours need their own path, because a weight of 255 falls short of the colour:
    // blending 255 over 0 gives 255 * 255 / 256 = 254. Neither path cuts the fill to the damage.
    if (isOpaqueColor(color))
        backBuffer_->fillRect(rect, color);
    else
        blendColorRect(backBuffer_.get(), rect, color, static_cast<int32_t>(color >> 24));
}

void DrawingSurface::drawImage(ImageHandle* image, const Rect& clip, DrawTransform& transform) {
    if (!image || !backBuffer_) return;
    int32_t x0 = roundToInt32(transform.translation.x), y0 = roundToInt32(transform.translation.y);
    int32_t w = image->info().width, h = image->info().height;
    const bool scaled = transform.kind != transformTranslation;
    if (scaled) {
        // A general matrix is drawn like a scale: only the diagonal terms count.
        w = roundToInt32(double(w) * transform.axisX.x);
        h = roundToInt32(double(h) * transform.axisY.y);
        if (w == 0 || h == 0) return;
        // A negative size becomes a positive one from the far edge: x0 = 100 and w = -20 turn into
        // x0 = 80 and w = 20. INT32_MIN has no positive counterpart, so it becomes INT32_MAX.
        if (w < 0) {
            x0 = saturatedSum(x0, w);
            w = w == INT32_MIN ? INT32_MAX : -w;
        }
        if (h < 0) {
            y0 = saturatedSum(y0, h);
            h = h == INT32_MIN ? INT32_MAX : -h;
        }
    }
    Rect dest;
    const Rect placed{x0, y0, saturatedSum(x0, w), saturatedSum(y0, h)};
    // Clipping comes before any pixels are requested, so a picture wholly outside is neither
    // decoded nor resampled here.
    if (!intersectRect(dest, placed, clip) || !intersectRect(dest, dest, damage_) ||
        !intersectRect(dest, dest, {0, 0, backBuffer_->width(), backBuffer_->height()}))
        return;

    PixelFormat* pictureFormat = image->info().format;
    PixelFormat* format =
        pictureFormat && pictureFormat->hasAlpha() ? alphaTwinFormat(backBuffer_->format()) : backBuffer_->format();
    RowImage* source = scaled ? scaledCopy(transform, image, w, h, format)
                              : imageAs<RowImage>(image->source()->level(0, format, &RowImage::classInfo));
    if (!source) return;
    // A decoded picture smaller than its header said draws what it has.
    if (!intersectRect(dest, dest, {x0, y0, saturatedSum(x0, source->width()), saturatedSum(y0, source->height())}))
        return;
    // Never negative, since dest was cut to a rectangle starting at (x0, y0): with x0 = -5 and
    // dest.left = 0, reading starts at column 5. The blenders assert this.
    const int32_t srcX = dest.left - x0, srcY = dest.top - y0;

    const int32_t level = roundToInt32(double(transform.opacity) * opacityScale);
    // Levels of 0 or less draw nothing in either blender. Without alpha, a level above 255 is full
    // weight and needs no mixing.
    if (format->hasAlpha())
        blendImageWithAlpha(backBuffer_.get(), source, dest, srcX, srcY, level);
    else if (level > 255)
        backBuffer_->copyFrom(dest, source, srcX, srcY, copyPlain);
    else
        blendImageConstant(backBuffer_.get(), source, dest, srcX, srcY, level);
}

void DrawingSurface::teardown() {
    backBuffer_.reset();
    RefCountedObject::teardown();
}

// The colour order has to match, because the alpha blender mixes byte c of a source pixel into
// byte c of the destination without looking at the format.
PixelFormat* alphaTwinFormat(PixelFormat* format) {
    if (format && format == bgr24Format) return bgra32Format;
    if (format && format == rgb24Format) return rgba32Format;
    ZT_FAIL("no alpha twin for a back buffer of another format");
}

} // namespace zt
