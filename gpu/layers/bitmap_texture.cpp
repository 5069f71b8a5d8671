/*
 * Makes one opaque white bitmap and draws tinted quads with it. The constructor fills the bitmap,
 * wraps it in a texture whose content is copied from it, and asks for the device texture straight
 * away. Each draw maps bitmap pixels onto a parallelogram in space, lets the render context lay
 * out the feathering, and then draws that layout with four corner colours.
 */
#include "gpu/layers/bitmap_texture.h"

#include "drawing/geometry/affine_basis.h"
#include "foundation/core/assert.h"
#include "gpu/context/feathered_quad_layout.h"
#include "gpu/context/render_context.h"
#include "gpu/gpu_constants.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {
namespace {

// A texture holding a picture that does not change.
class PictureTexture : public GpuTexture {
public:
    static Ref<PictureTexture> create(RenderContext* context, RowImage* picture) {
        return joined(Ref<PictureTexture>::adopt(new PictureTexture(context, picture)));
    }
    // Copies pixel for pixel from corner to corner; the constructor gave the texture the picture's
    // size, so the whole picture is covered.
    void drawContents(RowImage* image) override {
        image->copyFrom({0, 0, picture_->width(), picture_->height()}, picture_.get(), 0, 0, copyPlain);
    }

protected:
    PictureTexture(RenderContext* context, RowImage* picture)
        : GpuTexture(context)
        , picture_(Ref<RowImage>::share(picture)) {
        setSize(picture->size());
    }
    void teardown() override {
        picture_.reset();
        GpuTexture::teardown();
    }

private:
    // A reference of its own beside the one BitmapTexture holds, so either holder may let go
    // first.
    Ref<RowImage> picture_;
};

} // namespace

BitmapTexture::BitmapTexture(RenderContext* context) {
    ZT_ASSERT(context, "bitmap texture without context");
    bitmap_ = createWrappedBitmap(bitmapTextureSide, bitmapTextureSide, bgra32Format);
    // The fill comes before the device texture is asked for below, because its content may be
    // taken from the bitmap at that moment.
    bitmap_->fillRect({0, 0, bitmapTextureSide, bitmapTextureSide}, makeColor(255, 255, 255, 255));
    texture_ = PictureTexture::create(context, bitmap_.get());
    texture_->deviceTexture();
}

Ref<BitmapTexture> BitmapTexture::create(RenderContext* context) {
    return Ref<BitmapTexture>::adopt(new BitmapTexture(context));
}

void BitmapTexture::teardown() {
    texture_.reset();
    bitmap_.reset();
    RefCountedObject::teardown();
}

void BitmapTexture::drawSoft(const Vec3& origin, const Vec3& eye, const Vec3& edgeX, const Vec3& edgeY, Color c0,
                             Color c1, Color c2, Color c3, uint8_t edges) {
    RenderContext* context = texture_->context();
    if (!context) return;
    // One bitmap pixel spans a and b, so the whole bitmap covers the quad.
    const Vec3 a = scaleVec3(edgeX, 1.0f / static_cast<float>(bitmap_->width()));
    const Vec3 b = scaleVec3(edgeY, 1.0f / static_cast<float>(bitmap_->height()));
    AffineBasis3 basis;
    // Bitmap point (x, y) lands at origin + x * a + y * b. For example, an edge 10 long over a
    // bitmap 20 wide gives an a of length 0.5. The third axis is perpendicular to the quad.
    initAffineBasis3(basis, origin, a, b, crossVec3(a, b));
    FeatheredQuadLayout layout;
    const RectF whole = rectFFromSize(bitmap_->width(), bitmap_->height());
    context->layoutFeatheredQuad(layout, basis, {0, 0}, eye, whole, edges);
    GpuTexture* const textures[1] = {texture_.get()};
    // The caller's edges shaped the layout above; the draw itself is given all edges whatever the
    // caller chose.
    context->drawFeatheredQuad(textures, 1, layout, c0, c1, c2, c3, featherAllEdges);
}

} // namespace zt
