#pragma once
// A GPU texture of one colour, for the drawing tests.
#include <algorithm>

#include "drawing/color/color.h"
#include "gpu/context/gpu_texture.h"

namespace zt::test {

// Its bytes are the colour as it stands, premultiplied or not.
class FilledTexture : public GpuTexture {
public:
    static Ref<FilledTexture> create(RenderContext* context, ImageSize size, Color colour, bool premultiplied) {
        auto texture = Ref<FilledTexture>::adopt(new FilledTexture(context, colour));
        texture->setSize(size);
        texture->setPremultipliedAlpha(premultiplied);
        return texture;
    }
    void drawContents(RowImage* image) override {
        for (int32_t y = 0; y < image->height(); ++y) std::fill_n(image->row32(y), image->width(), colour);
    }

private:
    FilledTexture(RenderContext* context, Color fill)
        : GpuTexture(context)
        , colour(fill) {}
    Color colour;
};

} // namespace zt::test
