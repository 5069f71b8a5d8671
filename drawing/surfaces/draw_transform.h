#pragma once
// DrawTransform: where and how a picture lands on a drawing surface. A translation, a 2 x 2
// matrix classified once into translation only, axis-aligned scale or general, an opacity, and a
// cache slot in which the surface keeps the resampled copy of the last picture drawn with it, so
// that a picture drawn every frame at one scaled size is resampled once.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "drawing/geometry/vectors.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/row_image.h"

namespace zt {

enum DrawTransformKind : uint8_t {
    transformTranslation = 0,
    transformScale = 1,
    transformGeneral = 2,
};

struct DrawTransform {
    // Where the picture's top-left lands.
    Vec2 translation;
    // The images of one source pixel step along x and along y: source (u, v) lands at
    // translation + u * axisX + v * axisY.
    Vec2 axisX;
    Vec2 axisY;
    uint8_t kind = transformTranslation;
    // Whatever the surface keeps between draws (the software surface a ScaledImageCache). Copies
    // of a transform share it; each copy holds its own reference.
    Ref<RefCountedObject> cache;
    // Multiplies the picture's alpha.
    float opacity = 1;
    // For surfaces that draw through a picture view; the software surface ignores it.
    uint8_t renderFlag = 0;
};

// The resampled copy of the last picture a transform drew scaled.
class ScaledImageCache : public RefCountedObject {
public:
    static Ref<ScaledImageCache> create();

    // Whether the copy is of this picture at this size.
    bool holds(ImageHandle* picture, int32_t width, int32_t height) const;
    ImageHandle* source() const { return source_.get(); }
    RowImage* image() const { return image_.get(); }
    // The cache keeps a reference on the picture as well, so that a picture freed meanwhile cannot
    // come back at the same address and be taken for the cached one.
    void store(ImageHandle* picture, Ref<RowImage> image);

protected:
    void teardown() override;

private:
    ScaledImageCache() = default;
    Ref<ImageHandle> source_;
    Ref<RowImage> image_;
};

// Identity, opacity 1, flag 0, no cache.
void resetDrawTransform(DrawTransform& t);
void releaseTransformCache(DrawTransform& t);
void offsetTransform(DrawTransform& t, float dx, float dy);
// Stores both axes and classifies them: general unless both off-diagonal terms are within the
// epsilon of 0; then translation only when both diagonal terms are within it of 1, else scale.
void setTransformMatrix(DrawTransform& t, Vec2 axisX, Vec2 axisY);
// Identity axes; translation, opacity and cache stay.
void resetTransformMatrix(DrawTransform& t);
// The smallest integer rectangle that holds a w x h picture drawn with t.
Rect transformedImageBounds(const DrawTransform& t, int32_t w, int32_t h);

} // namespace zt
