/*
 * Turns the glyph outlines of a text block into a 32-bit picture. Drawing measures all lines,
 * sizes a raster target from the result, fills the glyphs one by one and at last puts the
 * background behind them. Placement passes through shared state: the pen offset and scale are
 * stored before a path is filled, and the rasterizer's point callback reads them back. Without a
 * block there is no picture, only a null handle.
 */
#include "drawing/glyphs/text_block_renderer.h"

#include <cmath>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/geometry/fixed_point.h"
#include "imaging/loading/bitmap_image_source.h"

namespace zt {

Ref<TextBlockRenderer> TextBlockRenderer::create() {
    return Ref<TextBlockRenderer>::adopt(new TextBlockRenderer);
}

void TextBlockRenderer::teardown() {
    setBlock(nullptr, false);
    rasterizer_ = nullptr;
    RefCountedObject::teardown();
}

// An owned block is freed before the new one is stored. Null never counts as owned, so teardown
// can pass it to let go of the last block.
void TextBlockRenderer::setBlock(TextBlock* block, bool owns) {
    if (ownsBlock_) RefCountedObject::free(block_);
    block_ = block;
    ownsBlock_ = owns && block;
}

// Scales first and moves second, so the pen offset is in picture pixels while path points stay
// unscaled: x 500 at scale 0.02 with offset 3 lands at 13.
Vec2 TextBlockRenderer::transformPoint(void* context, Rasterizer*, const PathElement* e) {
    const auto* self = static_cast<const TextBlockRenderer*>(context);
    return {e->x * self->scale_ + self->penOffset_.x, e->y * self->scale_ + self->penOffset_.y};
}

bool TextBlockRenderer::askToStop() {
    // Stays false when there is no callback or the callback leaves it alone, so the work goes on
    // by default.
    bool stop = false;
    if (lineCallback) lineCallback(lineContext, this, stop);
    return stop;
}

// Works in unscaled units with y growing downward, hence the negated position: position -100 and
// thickness 50 give a bar from 100 to 150. transformPoint scales it like a glyph, so penOffset_
// must already hold the line's start.
void TextBlockRenderer::fillBar(const LineBox& box, float position, float thickness) {
    const auto left = 0.0f, right = static_cast<float>(box.inner + box.trailing);
    const auto top = static_cast<float>(roundToInt32(-position));
    const auto bottom = static_cast<float>(roundToInt32(-position + thickness));
    Path bar;
    addPathElement(bar, left, top, pathMoveTo);
    addPathElement(bar, right, top, pathLineTo);
    addPathElement(bar, right, bottom, pathLineTo);
    addPathElement(bar, left, bottom, pathLineTo);
    rasterizer_->fillPath(bar, false);
}

Ref<ImageHandle> TextBlockRenderer::drawPlain(Color textColor, Color background, float scale) {
    return draw(textColor, background, scale, false, false, {0, 0}, String());
}

Ref<ImageHandle> TextBlockRenderer::draw(Color textColor, Color background, float scale, bool underline, bool strikeOut,
                                         Vec2 offset, const String& name) {
    if (!block_) return nullptr;
    TextBlock& block = *block_;
    const auto lines = static_cast<std::size_t>(block.lineCount());
    std::vector<Rect> rects(lines);
    std::vector<Vec2> origins(lines);
    const BlockMetrics m = block.lineMetrics(scale, lineSpacing, rects, origins);
    const GlyphFontMetrics& font = block.metrics();
    const float ascent = static_cast<float>(font.ascent) * scale, descent = static_cast<float>(font.descent) * scale;

    if (!rasterizer_) rasterizer_ = Rasterizer::create();
    lineRects_.clear();
    rasterizer_->setPaintColor(textColor);
    rasterizer_->setPointTransform(transformPoint, this);
    // Overhangs are rounded up so that ink beyond the pen extent still fits: leading 1.2, width
    // 99.6 and trailing 0.3 give 2 + 100 + 1 + 2 = 105 pixels.
    const float width = std::ceil(m.maxLeading) + std::round(m.size.x) + std::ceil(m.maxTrailing) + 2;
    const float height = std::ceil(m.maxAscent - ascent) + std::round(m.size.y) + std::ceil(m.maxDescent - descent) + 2;
    rasterizer_->createTargetClear(truncateToInt32(width), truncateToInt32(height));

    Path path;
    for (std::size_t i = 0; i < lines; ++i) {
        const auto line = static_cast<int32_t>(i);
        Vec2 origin{origins[i].x + offset.x + textBlockMargin, origins[i].y + offset.y + textBlockMargin};
        const Rect& r = rects[i];
        // The line is shifted within the width of the whole block: right-aligned, a line ending at
        // 60 in a block 100 wide moves by 40.
        if (alignment == textAlignCentre)
            origin.x += std::round(m.size.x) * centringFactor - static_cast<float>(r.left + r.right) * centringFactor;
        else if (alignment == textAlignRight)
            origin.x += std::round(m.size.x) - static_cast<float>(r.right);
        const int32_t dx = roundToInt32(origin.x), dy = roundToInt32(ascent + origin.y);
        lineRects_.add({r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
        scale_ = scale;
        for (int32_t g = 0; g < block.glyphCount(line); ++g) {
            GlyphPlacement placement;
            block.glyphPlacement(placement, line, g);
            penOffset_ = {origin.x + m.maxLeading + static_cast<float>(placement.x) * scale, origin.y + m.maxAscent};
            block.glyphPath(path, line, g);
            rasterizer_->fillPath(path, false);
        }
        if (underline || strikeOut) {
            LineBox box;
            block.lineBox(box, line);
            penOffset_ = {origin.x + m.maxLeading, origin.y + m.maxAscent};
            if (underline) fillBar(box, font.underlinePosition, font.underlineThickness);
            if (strikeOut) fillBar(box, font.strikeoutPosition, font.strikeoutThickness);
        }
        if (askToStop()) break;
    }
    rasterizer_->resetPointTransform();
    Ref<Bitmap> picture = rasterizer_->detachTarget();

    // A background equal to the text colour at alpha 0 skips this pass and keeps the glyphs' own
    // alpha. Otherwise opaque pixels stay, fully transparent ones become the background, and the
    // edge pixels between are blended over it.
    if (background != colorWithoutAlpha(textColor)) {
        for (int32_t y = 0; y < picture->height(); ++y) {
            uint32_t* row = picture->row32(y);
            for (int32_t x = 0; x < picture->width(); ++x) {
                const Color pixel = row[x];
                if (isOpaqueColor(pixel)) continue;
                Color composed = background;
                if (!isTransparentColor(pixel)) blendPixel(reinterpret_cast<uint8_t*>(&composed), pixel);
                row[x] = composed;
            }
            if (askToStop()) break;
        }
    }
    return handleFromImage(picture.get(), true, name);
}

} // namespace zt
