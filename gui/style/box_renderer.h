#pragma once
// BoxRenderer: renders one box style (fill colour, border colour, border width, corner radius)
// at one DPI scale into pictures of any size, keeping one StyleImage per size in 64 chains keyed
// by width + height. Square boxes with whole-pixel borders are filled directly; the others are
// drawn by the shared rasterizer.
#include <cstdint>

#include "drawing/color/color.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "gui/style/style_image.h"
#include "imaging/loading/image_loader.h"

namespace zt {

class BoxRenderer : public RefCountedObject {
public:
    static constexpr int32_t chainCount = 64;

    static Ref<BoxRenderer> create(float scale);

    // The cached entry of that size with one more reference, or a new one linked into its chain.
    // The chains hold no references: an entry unlinks itself when its last holder lets go.
    Ref<StyleImage> imageForSize(int32_t width, int32_t height);
    // A new entry of that size, hit-tested by its bounds when the corners are square.
    virtual Ref<StyleImage> createImage(int32_t width, int32_t height);
    // The box at that size, or null when both colours are fully transparent.
    virtual Ref<ImageHandle> render(int32_t width, int32_t height);

    // (width + height) mod 64.
    static int32_t chainOf(int32_t width, int32_t height);
    StyleImage* chainHead(int32_t chain) const { return chains_[chain]; }

    float scale() const { return scale_; }
    Color fillColor() const { return fillColor_; }
    Color borderColor() const { return borderColor_; }
    // Unscaled units.
    float borderWidth() const { return borderWidth_; }
    float cornerRadius() const { return cornerRadius_; }
    void setFillColor(Color color) { fillColor_ = color; }
    void setBorderColor(Color color) { borderColor_ = color; }
    void setBorderWidth(float width) { borderWidth_ = width; }
    void setCornerRadius(float radius) { cornerRadius_ = radius; }

protected:
    explicit BoxRenderer(float scale)
        : scale_(scale) {}
    void teardown() override;

private:
    friend class StyleImage;
    // Takes entry out of its chain; an entry missing from it is a broken contract.
    void unlink(StyleImage* entry);
    Ref<ImageHandle> renderSquare(int32_t width, int32_t height);
    Ref<ImageHandle> renderWithRasterizer(int32_t width, int32_t height);

    float scale_;
    StyleImage* chains_[chainCount] = {};
    Color fillColor_ = 0;
    Color borderColor_ = 0;
    float borderWidth_ = 0;
    float cornerRadius_ = 0;
};

} // namespace zt
