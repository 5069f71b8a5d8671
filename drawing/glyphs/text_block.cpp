/*
 * Shapes each line of a text into its own glyph run and measures the lines stacked as a block.
 * lineBox condenses one line's glyphs into unscaled pixels, lineMetrics stacks the lines under a
 * scale and spacing, and measure and bounds turn its result into a size or a rectangle. Line
 * height comes from the requested font's metrics, so glyphs that reach beyond it are accounted for
 * separately through the maxima. The measurements are not stored: each call goes through the
 * glyphs again.
 */
#include "drawing/glyphs/text_block.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "drawing/drawing_constants.h"
#include "drawing/geometry/fixed_point.h"
#include "foundation/core/assert.h"

namespace zt {

FontSpec textBlockDefaultFont() {
    return makeFontSpec(FaceName(builtinFontFace), builtinFontSize, 0, textBlockTextColor, textBlockBackgroundColor,
                        true);
}

Ref<TextBlock> createTextBlock(const FontSpec& font, KeyedList& lines) {
    Ref<TextBlock> block = Ref<TextBlock>::adopt(new TextBlock);
    // Kept by the block, because glyphPath still asks it for outlines after the runs are made.
    block->glyphFont_ = Ref<GlyphFont>::adopt(glyphFontFactory());
    ZT_ASSERT(block->glyphFont_.get() != nullptr, "text blocks need a glyph font");
    block->glyphFont_->outlineMetrics(block->metrics_, font);
    // Each key is the text of one line, in list order; an empty list gives a block without lines.
    for (int32_t i = 0; i < lines.count(); ++i)
        block->lines_.push_back(block->glyphFont_->createGlyphRun(font, lines.keyAt(i)));
    return block;
}

void TextBlock::teardown() {
    // The runs are released before the glyph font that made them, and the base class is torn down
    // last.
    lines_.clear();
    glyphFont_ = nullptr;
    RefCountedObject::teardown();
}

ShapedText& TextBlock::line(int32_t i) {
    ZT_ASSERT(i >= 0 && i < lineCount(), "line " + std::to_string(i) + " of a block of " + std::to_string(lineCount()));
    return *lines_[static_cast<std::size_t>(i)];
}

int32_t TextBlock::glyphCount(int32_t i) {
    return line(i).glyphCount();
}

void TextBlock::glyphPlacement(GlyphPlacement& out, int32_t i, int32_t glyph) {
    GlyphInfo info;
    line(i).glyphInfo(glyph, info);
    // Filled by position, so the order here has to follow the fields of GlyphPlacement.
    out = {info.a, info.b, info.c, info.advance, info.ascent, info.descent, info.height, info.x};
}

void TextBlock::glyphPath(Path& out, int32_t i, int32_t glyph) {
    GlyphInfo info;
    line(i).glyphInfo(glyph, info);
    glyphFont_->glyphPath(info, out);
}

void TextBlock::lineBox(LineBox& box, int32_t i) {
    box = LineBox{};
    const int32_t count = glyphCount(i);
    // An empty line keeps the font's height, while its advance and overhangs stay 0.
    if (count == 0) {
        box.ascent = metrics_.ascent;
        box.descent = metrics_.descent;
    } else {
        // Opposite extremes let the first glyph set all four. As count is above 0 here, none of
        // them survives into the subtractions below.
        int64_t inkStart = std::numeric_limits<int64_t>::max(), inkEnd = std::numeric_limits<int64_t>::min();
        int64_t penStart = inkStart, penEnd = inkEnd;
        for (int32_t g = 0; g < count; ++g) {
            GlyphInfo info;
            line(i).glyphInfo(g, info);
            // Pen start, ink start, ink end and next pen position. a and c can be negative, so
            // these need not be in ascending order, and the minimum and maximum are searched for.
            const int64_t edges[] = {info.x, int64_t(info.x) + info.a, int64_t(info.x) + info.a + info.b,
                                     int64_t(info.x) + info.a + info.b + info.c};
            inkStart = std::min(inkStart, *std::min_element(std::begin(edges), std::end(edges)));
            inkEnd = std::max(inkEnd, *std::max_element(std::begin(edges), std::end(edges)));
            penStart = std::min<int64_t>(penStart, info.x);
            penEnd = std::max(penEnd, edges[3]);
            box.ascent = std::max(box.ascent, info.ascent);
            box.descent = std::max(box.descent, info.descent);
        }
        box.advance = saturateToInt32(penEnd - penStart);
        // The ink range includes the pen positions, so leading and trailing are 0 or negative and
        // show overhang only. One glyph with x 0, a -2, b 10, c -1 has edges 0, -2, 8, 7: advance
        // 7, leading -2, trailing -1.
        box.leading = saturateToInt32(inkStart - penStart);
        box.trailing = saturateToInt32(penEnd - inkEnd);
        // Subtracting the negative overhangs widens the advance to the whole ink range, 7 + 2 + 1
        // = 10 in that example.
        box.inner = saturateToInt32(int64_t(box.advance) - box.leading - box.trailing);
    }
    box.height = saturateToInt32(int64_t(box.ascent) + box.descent);
}

BlockMetrics TextBlock::lineMetrics(float scale, float lineSpacing, std::span<Rect> lineRects,
                                    std::span<Vec2> lineOrigins) {
    ZT_ASSERT(lineRects.size() == lines_.size() && lineOrigins.size() == lines_.size(),
              "line arrays of " + std::to_string(lineRects.size()) + " and " + std::to_string(lineOrigins.size()) +
                  " entries for " + std::to_string(lines_.size()) + " lines");
    BlockMetrics m;
    m.size = lineMetricsStartSize;
    m.maxAscent = m.maxDescent = m.maxLeading = m.maxTrailing = lineMetricsStartMaximum;
    const auto ascent = static_cast<float>(metrics_.ascent), descent = static_cast<float>(metrics_.descent);
    const float height = (ascent + descent) * scale;
    float y = lineMetricsStartSize.y;
    for (int32_t i = 0; i < lineCount(); ++i) {
        LineBox box;
        lineBox(box, i);
        Rect& r = lineRects[static_cast<std::size_t>(i)];
        // Relative to the baseline and rounded outwards: ascent 12, descent 4 and advance 7 at
        // scale 1.5 give top -18, bottom 6 and right 11.
        r = {0, truncateToInt32(std::floor(-ascent * scale)),
             truncateToInt32(std::ceil(static_cast<float>(box.advance) * scale)),
             truncateToInt32(std::ceil(descent * scale))};
        m.size.x = std::max(m.size.x, static_cast<float>(r.right));
        // Spacing is a share of the line height and goes between lines only, so three lines get
        // two gaps.
        if (i > 0) y += lineSpacing * height / lineSpacingDivisor;
        lineOrigins[static_cast<std::size_t>(i)] = {lineMetricsStartMaximum, y};
        y += height;
        // Negated, an overhang becomes a positive distance that can be compared with the running
        // maximum.
        m.maxLeading = std::max(m.maxLeading, static_cast<float>(-box.leading) * scale);
        m.maxTrailing = std::max(m.maxTrailing, static_cast<float>(-box.trailing) * scale);
        m.maxAscent = std::max(m.maxAscent, static_cast<float>(box.ascent) * scale);
        m.maxDescent = std::max(m.maxDescent, static_cast<float>(box.descent) * scale);
    }
    m.size.y = y;
    return m;
}

Vec2 TextBlock::measure(float scale, float lineSpacing) {
    std::vector<Rect> rects(lines_.size());
    std::vector<Vec2> origins(lines_.size());
    const BlockMetrics m = lineMetrics(scale, lineSpacing, rects, origins);
    const float width = std::round(m.size.x) + std::ceil(m.maxLeading) + std::ceil(m.maxTrailing) + 2;
    // The line heights already contain the font's own ascent and descent, so only the difference
    // is added: a scaled maximum ascent of 15 against 12 adds 3.
    const float height = std::round(m.size.y) + std::ceil(m.maxAscent - static_cast<float>(metrics_.ascent) * scale) +
                         std::ceil(m.maxDescent - static_cast<float>(metrics_.descent) * scale) + 2;
    // The margin serves as a minimum for each side, so even a block without lines gets a size.
    return {std::max(width, textBlockMargin), std::max(height, textBlockMargin)};
}

RectF TextBlock::bounds(float scale, float lineSpacing) {
    std::vector<Rect> rects(lines_.size());
    std::vector<Vec2> origins(lines_.size());
    const BlockMetrics m = lineMetrics(scale, lineSpacing, rects, origins);
    const float e = std::ceil(m.maxAscent - static_cast<float>(metrics_.ascent) * scale);
    const float w = std::max(m.size.x, textBlockMargin), h = std::max(m.size.y, textBlockMargin);
    // The left edge moves right by the largest left overhang and the top by the extra ascent,
    // while width and height stay those of the stacked lines.
    return {m.maxLeading, e, m.maxLeading + w, e + h};
}

float TextBlock::lineHeight(float scale) const {
    return static_cast<float>(metrics_.ascent + metrics_.descent) * scale;
}

} // namespace zt
