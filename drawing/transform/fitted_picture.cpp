/*
 * Scales a loaded picture into a box and returns it as a new DIB section. A size level is chosen
 * first, so that scaling starts from a picture near the target size, and the fit is then computed
 * from that level's real sides. Opaque or flattened pictures go through the cell renderer into 24
 * bits; those keeping their alpha are stretched into 32 bits.
 */
#include "drawing/transform/fitted_picture.h"

#include <algorithm>
#include <string>

#include "drawing/geometry/fixed_point.h"
#include "drawing/transform/stretch_bilinear.h"
#include "drawing/transform/transformed_image_renderer.h"
#include "foundation/core/assert.h"
#include "imaging/loading/image_source.h"
#include "imaging/pictures/row_image.h"

namespace zt {

namespace {

// Fitted pictures are drawn in cells of 8 x 8 pixels.
constexpr int32_t fitCellSize = 8;

// A side at size level n: each level halves the one above, rounding up.
int32_t levelSide(int32_t side, int32_t level) {
    // Rounding up never reaches 0: 5 becomes 3, 2, then 1, where it stays.
    for (int32_t i = 0; i < level && side > 1; ++i) side = (side + 1) / 2;
    return side;
}

} // namespace

ImageSize fitSize(int32_t sourceWidth, int32_t sourceHeight, int32_t boxWidth, int32_t boxHeight) {
    const double v = static_cast<double>(boxHeight) / sourceHeight;
    const double u = static_cast<double>(boxWidth) / sourceWidth;
    // The smaller scale decides: 400 x 300 in 100 x 100 gives v = 0.333 and u = 0.25, so the width
    // fills the box and the height becomes 75.
    if (v > u) return {boxWidth, std::min(roundToInt32(sourceHeight * u), boxHeight)};
    return {std::min(roundToInt32(sourceWidth * v), boxWidth), boxHeight};
}

Ref<DibSection> renderImageToDib(ImageHandle* image, int32_t maxWidth, int32_t maxHeight, RgbTriple background,
                                 bool neverEnlarge, bool flatten) {
    ZT_ASSERT(maxWidth >= 1 && maxHeight >= 1,
              "picture fitted into " + std::to_string(maxWidth) + " x " + std::to_string(maxHeight));
    if (!image) return nullptr;
    const ImageInfo& info = image->info();
    int32_t level = levelForSize({info.width, info.height}, maxWidth, maxHeight);
    // The renderer takes sides up to maxTransformedSourceSide: longer pictures use a smaller level.
    while (levelSide(info.width, level) > maxTransformedSourceSide ||
           levelSide(info.height, level) > maxTransformedSourceSide)
        ++level;
    // A picture whose format is unknown counts as opaque and is requested as 24-bit.
    const bool alpha = info.format && info.format->hasAlpha();
    RowImage* picture =
        imageAs<RowImage>(image->source()->level(level, alpha ? bgra32Format : bgr24Format, &RowImage::classInfo));
    // The sides checked above were calculated; the level actually delivered is checked again.
    if (!picture || picture->width() > maxTransformedSourceSide || picture->height() > maxTransformedSourceSide)
        return nullptr;

    ImageSize fit = fitSize(picture->width(), picture->height(), maxWidth, maxHeight);
    if (neverEnlarge && picture->width() < fit.width && picture->height() < fit.height) fit = picture->size();
    // A very long picture's short side rounds to 0: it is shown one pixel thick.
    fit = {std::max(fit.width, 1), std::max(fit.height, 1)};
    const Rect fitRect{0, 0, fit.width, fit.height};

    Ref<DibSection> dib = DibSection::create();
    if (!alpha || flatten) {
        dib->allocate(fit.width, fit.height, 24);
        Ref<DibImage> target = dib->asImage(false);
        // The background must be in place before rendering, which draws the transparent parts over
        // it.
        if (alpha) target->fillRect(fitRect, colorFromRgbTriple(background, 255));
        Ref<TransformedImageRenderer> renderer = TransformedImageRenderer::create(fitCellSize, fitCellSize);
        renderer->setSource(picture, false);
        // The vectors are target pixels per source pixel: 400 columns fitted into 100 give 0.25.
        renderer->prepare(fitRect, {0, 0}, {static_cast<float>(fit.width) / static_cast<float>(picture->width()), 0},
                          {0, static_cast<float>(fit.height) / static_cast<float>(picture->height())});
        renderer->render(target.get());
    } else {
        dib->allocate(fit.width, fit.height, 32);
        stretchBitmapBilinear(dib->asImage(false).get(), picture, fitRect, {0, 0, picture->width(), picture->height()},
                              colorFromRgbTriple(background, 0));
    }
    return dib;
}

} // namespace zt
