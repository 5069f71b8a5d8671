#pragma once
// Text blocks: a few lines of text in one font, each a glyph run of the glyph font, measured for
// drawing glyph by glyph at any scale. TextBlockRenderer (text_block_renderer.h) draws them.
#include <cstdint>
#include <span>
#include <vector>

#include "drawing/color/font_record.h"
#include "drawing/drawing_constants.h"
#include "drawing/geometry/path.h"
#include "drawing/geometry/rectangles.h"
#include "drawing/geometry/vectors.h"
#include "drawing/glyphs/glyph_font.h"
#include "drawing/shaping/shaped_text.h"
#include "foundation/containers/keyed_list.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"

namespace zt {

// A line's pen extent and ink: leading + inner + trailing = advance, leading and trailing
// negative where the ink reaches beyond the pen.
struct LineBox {
    int32_t leading = lineBoxStartValue, inner = lineBoxStartValue, trailing = lineBoxStartValue,
            advance = lineBoxStartValue;
    int32_t ascent = lineBoxStartValue, descent = lineBoxStartValue, height = lineBoxStartValue;
};

struct GlyphPlacement {
    int32_t a = 0, b = 0, c = 0, advance = 0;
    int32_t ascent = 0, descent = 0, height = 0;
    int32_t x = 0;
};

// What lineMetrics reports of a block at a scale: the largest overhangs and glyph ascent and
// descent, and the size of all lines.
struct BlockMetrics {
    float maxAscent = 0, maxDescent = 0, maxLeading = 0, maxTrailing = 0;
    Vec2 size;
};

class TextBlock : public RefCountedObject {
public:
    int32_t lineCount() const { return static_cast<int32_t>(lines_.size()); }
    const GlyphFontMetrics& metrics() const { return metrics_; }

    virtual void lineBox(LineBox& out, int32_t line);
    virtual int32_t glyphCount(int32_t line);
    virtual void glyphPath(Path& out, int32_t line, int32_t glyph);
    virtual void glyphPlacement(GlyphPlacement& out, int32_t line, int32_t glyph);

    // Each line's rectangle relative to its origin and its origin, from the top left of all
    // lines; both spans must hold lineCount entries.
    BlockMetrics lineMetrics(float scale, float lineSpacing, std::span<Rect> lineRects, std::span<Vec2> lineOrigins);
    // The pixel size of the picture the renderer makes at the scale and spacing.
    Vec2 measure(float scale, float lineSpacing);
    // Where the lines lie in that picture, before its margin.
    RectF bounds(float scale, float lineSpacing);
    float lineHeight(float scale) const;

protected:
    friend Ref<TextBlock> createTextBlock(const FontSpec& font, KeyedList& lines);
    TextBlock() = default;
    void teardown() override;

private:
    ShapedText& line(int32_t i);

    GlyphFontMetrics metrics_;
    Ref<GlyphFont> glyphFont_;
    std::vector<Ref<ShapedText>> lines_;
};

// The font of text blocks when the toolkit is given none.
FontSpec textBlockDefaultFont();

// A block of the texts (the keys) of the list, one line each, in the font.
Ref<TextBlock> createTextBlock(const FontSpec& font, KeyedList& lines);

} // namespace zt
