/*
 * Makes a file type label and lays it on a picture. The text is taken from the file name, drawn as
 * a one-line block scaled to a fixed height, placed near the bottom edge and blended in. The steps
 * are separate functions that share no state, so the caller joins them.
 */
#include "drawing/placeholders/placeholder_label.h"

#include <algorithm>

#include "drawing/color/color.h"
#include "drawing/color/font_record.h"
#include "drawing/drawing_constants.h"
#include "drawing/glyphs/text_block.h"
#include "drawing/glyphs/text_block_renderer.h"
#include "foundation/containers/keyed_list.h"
#include "foundation/core/assert.h"
#include "foundation/files/paths.h"
#include "foundation/text/utf16.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

Ref<ImageHandle> renderLabel(const String& text) {
    Ref<TextBlockRenderer> renderer = TextBlockRenderer::create();
    Ref<KeyedList> lines = Ref<KeyedList>::adopt(new KeyedList);
    lines->addKey(text);
    // The colours of the font play no part: the renderer is given its own.
    const FontSpec font = makeFontSpec(FaceName(placeholderLabelFace), placeholderLabelSize, fontBold,
                                       placeholderLabelFontColor, placeholderLabelFontColor, false);
    // The reference is detached and handed over as owned, so the block is freed together with the
    // renderer.
    renderer->setBlock(createTextBlock(font, *lines).detach(), true);
    const Vec2 size = renderer->block()->measure(placeholderLabelScale, placeholderLabelSpacing);
    if (!(size.y > placeholderLabelSpacing)) return nullptr;
    // A trial measurement sets the final scale: text measuring twice as tall is drawn at half the
    // scale. The background with the text's colour bits at alpha 0 keeps the surroundings
    // transparent.
    return renderer->drawPlain(placeholderLabelColor, colorWithoutAlpha(placeholderLabelColor),
                               placeholderLabelHeight / size.y);
}

void overlayPicture(Bitmap* destination, Bitmap* source, int32_t x, int32_t y) {
    ZT_ASSERT(destination->bytesPerPixel() == 4 && source->bytesPerPixel() == 4,
              "overlayPicture of pictures that are not 32-bit");
    x = std::max(x, 0);
    y = std::max(y, 0);
    // With a destination 100 wide, x 90 and a source 20 wide, 10 columns remain. A start beyond
    // the right edge gives a negative count, caught below.
    const int32_t columns = std::min(source->width(), destination->width() - x);
    const int32_t rows = std::min(source->height(), destination->height() - y);
    if (columns <= 0) return;
    for (int32_t i = 0; i < rows; ++i)
        blendPixels(destination->row(y + i) + static_cast<std::size_t>(x) * 4, source->row32(i), columns);
}

PixelPoint labelPosition(PixelPoint pictureSize, PixelPoint labelSize) {
    return {(pictureSize.x - labelSize.x) / 2, pictureSize.y - labelSize.y - placeholderLabelBottom};
}

String placeholderLabelText(const String& name) {
    const String ext = upperCase(extractFileExt(name));
    // "photo.png" gives ".PNG" and then "PNG".
    return ext.empty() ? ext : ext.substr(1);
}

} // namespace zt
