/*
 * Classifies a picture's placement matrix, works out the integer rectangle the placed picture
 * covers, and manages the cache object that keeps one resampled copy. Setting the matrix also sets
 * the kind, and the bounds calculation trusts that kind alone to decide which matrix terms it
 * reads. The axes and the kind must therefore change together.
 */
#include "drawing/surfaces/draw_transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "drawing/drawing_constants.h"
#include "drawing/geometry/fixed_point.h"

namespace zt {

namespace {

int32_t floorToInt32(double v) {
    return roundToInt32(std::floor(v));
}

int32_t ceilToInt32(double v) {
    return roundToInt32(std::ceil(v));
}

// Within the classification's epsilon: the difference taken in single precision, as the matrix
// terms are, and compared in double.
bool within(float difference) {
    return static_cast<double>(std::fabs(difference)) < transformKindEpsilon;
}

// Widens rect to hold the point: left and top take the floors, right and bottom the ceilings.
void expandRectToPoint(Rect& rect, double x, double y) {
    rect.left = std::min(rect.left, floorToInt32(x));
    rect.top = std::min(rect.top, floorToInt32(y));
    rect.right = std::max(rect.right, ceilToInt32(x));
    rect.bottom = std::max(rect.bottom, ceilToInt32(y));
}

// From t to t + size x scale, whichever way the scale points.
void scaledSpan(int32_t& low, int32_t& high, double t, int32_t size, double scale) {
    const double end = t + size * scale;
    // A negative scale runs back from t: with t = 100, size 10 and scale -2 the end is 80, so the
    // span is 80 to 100. A scale of 0 leaves just the pixel that holds t, or nothing when t is
    // whole.
    if (scale > 0) {
        low = floorToInt32(t);
        high = ceilToInt32(end);
    } else {
        low = floorToInt32(end);
        high = ceilToInt32(t);
    }
}

} // namespace

Ref<ScaledImageCache> ScaledImageCache::create() {
    return Ref<ScaledImageCache>::adopt(new ScaledImageCache);
}

bool ScaledImageCache::holds(ImageHandle* picture, int32_t width, int32_t height) const {
    // The test of image_ makes an emptied cache answer false even for a null picture.
    return source_.get() == picture && image_ && image_->width() == width && image_->height() == height;
}

void ScaledImageCache::store(ImageHandle* picture, Ref<RowImage> image) {
    source_ = Ref<ImageHandle>::share(picture);
    image_ = std::move(image);
}

void ScaledImageCache::teardown() {
    image_.reset();
    source_.reset();
    RefCountedObject::teardown();
}

void resetDrawTransform(DrawTransform& t) {
    t.opacity = 1;
    t.renderFlag = 0;
    t.translation = zeroTranslation;
    t.axisX = identityAxisX;
    t.axisY = identityAxisY;
    t.kind = transformTranslation;
    t.cache.reset();
}

void releaseTransformCache(DrawTransform& t) {
    t.cache.reset();
}

void offsetTransform(DrawTransform& t, float dx, float dy) {
    t.translation.x += dx;
    t.translation.y += dy;
}

void setTransformMatrix(DrawTransform& t, Vec2 axisX, Vec2 axisY) {
    t.axisX = axisX;
    t.axisY = axisY;
    // The off-diagonal terms are axisX.y and axisY.x. A NaN is never within the epsilon, so one of
    // these being NaN gives general. The cache can stay, because holds compares the size and a
    // copy of another size no longer matches.
    if (!within(axisX.y) || !within(axisY.x))
        t.kind = transformGeneral;
    else if (within(axisX.x - 1) && within(axisY.y - 1))
        t.kind = transformTranslation;
    else
        t.kind = transformScale;
}

void resetTransformMatrix(DrawTransform& t) {
    t.axisX = identityAxisX;
    t.axisY = identityAxisY;
    t.kind = transformTranslation;
}

Rect transformedImageBounds(const DrawTransform& t, int32_t w, int32_t h) {
    const double tx = t.translation.x, ty = t.translation.y;
    Rect out;
    switch (t.kind) {
    case transformTranslation:
        // At x = 10.5 a picture 4 wide ends at 14.5 and covers 10 to 15, one column more than its
        // width.
        out = {floorToInt32(tx), floorToInt32(ty), ceilToInt32(tx + w), ceilToInt32(ty + h)};
        break;
    case transformScale:
        scaledSpan(out.left, out.right, tx, w, t.axisX.x);
        scaledSpan(out.top, out.bottom, ty, h, t.axisY.y);
        break;
    default: {
        // Starts from the corner at the translation and widens to the other three. A quarter turn
        // with axisX (0, 1) and axisY (-1, 0) puts a 10 x 20 picture at (100, 100) onto (80, 100,
        // 100, 110).
        out = {floorToInt32(tx), floorToInt32(ty), ceilToInt32(tx), ceilToInt32(ty)};
        const double ux = double(w) * t.axisX.x, uy = double(w) * t.axisX.y;
        const double vx = double(h) * t.axisY.x, vy = double(h) * t.axisY.y;
        expandRectToPoint(out, tx + ux, ty + uy);
        expandRectToPoint(out, tx + vx, ty + vy);
        expandRectToPoint(out, tx + ux + vx, ty + uy + vy);
        break;
    }
    }
    return out;
}

} // namespace zt
