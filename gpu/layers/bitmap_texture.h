#pragma once
// BitmapTexture: a small opaque white picture uploaded once, which coloured quads with feathered
// edges are drawn from: the vertex colours give the colour, the ring the soft edges.
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/geometry/vectors.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "gpu/context/gpu_texture.h"
#include "imaging/pictures/row_image.h"

namespace zt {

class RenderContext;

class BitmapTexture : public RefCountedObject {
public:
    // The device texture is made and filled at once when the context is ready.
    static Ref<BitmapTexture> create(RenderContext* context);
    // The quad from origin along edgeX and edgeY seen from eye, feathered on the edges asked for
    // and soft at all four outer corners; colours top-left, top-right, bottom-left, bottom-right.
    void drawSoft(const Vec3& origin, const Vec3& eye, const Vec3& edgeX, const Vec3& edgeY, Color c0, Color c1,
                  Color c2, Color c3, uint8_t edges);
    RowImage* bitmap() const { return bitmap_.get(); }
    GpuTexture* texture() const { return texture_.get(); }

protected:
    explicit BitmapTexture(RenderContext* context);
    void teardown() override;

private:
    Ref<RowImage> bitmap_;
    Ref<GpuTexture> texture_;
};

} // namespace zt
