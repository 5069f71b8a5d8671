#include "drawing/glyphs/text_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "drawing/glyphs/text_block_renderer.h"
#include "foundation/core/assert.h"
#include "imaging/pictures/row_image.h"
#include "tests/drawing/text/text_fixture.h"

namespace zt {
namespace {

using test::boxFont;

// The box font at 20 pixels per em (make_test_fonts.py): ascent 18, descent 6; advances H 10,
// L 8, J 6 (A -2), R 7 (C -3); underline 6 below the baseline 2 thick, strike-out 6 above 1 thick.
Ref<TextBlock> blockOf(std::vector<String> texts) {
    Ref<KeyedList> lines = makeRef<KeyedList>();
    for (const String& t : texts) lines->addKey(t);
    return createTextBlock(boxFont(), *lines);
}

constexpr Color black = makeColor(0, 0, 0, 255);
constexpr Color white = makeColor(255, 255, 255, 255);

struct Drawn {
    Ref<ImageHandle> handle;
    RowImage* picture = nullptr;
    int32_t width() const { return picture->width(); }
    int32_t height() const { return picture->height(); }
    uint32_t at(int32_t x, int32_t y) const { return picture->row32(y)[x]; }
    uint32_t alpha(int32_t x, int32_t y) const { return at(x, y) >> 24; }
    // The columns and rows with any alpha: [left, right) x [top, bottom).
    Rect ink() const {
        Rect r{1 << 30, 1 << 30, -1, -1};
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x)
                if (alpha(x, y))
                    r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
        return r;
    }
};

Drawn drawn(TextBlockRenderer& renderer, Color background = colorWithoutAlpha(black), bool underline = false,
            bool strikeOut = false) {
    Drawn d;
    d.handle = renderer.draw(black, background, 1, underline, strikeOut, {0, 0}, u"text");
    d.picture = imageAs<RowImage>(d.handle->bitmap());
    return d;
}

Ref<TextBlockRenderer> rendererOf(const Ref<TextBlock>& block) {
    Ref<TextBlockRenderer> renderer = TextBlockRenderer::create();
    renderer->setBlock(block.get(), false);
    return renderer;
}

bool sameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(TextBlock, LineBoxesAndMetrics) {
    Ref<TextBlock> block = blockOf({u"JR", u"", u"HL"});
    ASSERT_EQ(block->lineCount(), 3);
    LineBox box;
    // J's ink starts 2 before the pen, R's ends 3 past its advance.
    block->lineBox(box, 0);
    EXPECT_EQ(box.advance, 13);
    EXPECT_EQ(box.leading, -2);
    EXPECT_EQ(box.trailing, -3);
    EXPECT_EQ(box.inner, 18);
    EXPECT_EQ(box.height, 24);
    // An empty line takes the block's ascent and descent.
    block->lineBox(box, 1);
    EXPECT_EQ(box.advance, 0);
    EXPECT_EQ(box.ascent, 18);
    EXPECT_EQ(box.descent, 6);
    GlyphPlacement p;
    block->glyphPlacement(p, 2, 1);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.a, 2);
    EXPECT_EQ(block->lineHeight(2), 48);

    std::vector<Rect> rects(3);
    std::vector<Vec2> origins(3);
    const BlockMetrics m = block->lineMetrics(1, 0, rects, origins);
    EXPECT_EQ(m.size.x, 18);
    EXPECT_EQ(m.size.y, 72);
    EXPECT_EQ(m.maxLeading, 2);
    EXPECT_EQ(m.maxTrailing, 3);
    EXPECT_EQ(m.maxAscent, 18);
    EXPECT_TRUE(sameRect(rects[0], {0, -18, 13, 6}));
    EXPECT_EQ(origins[1].y, 24);
    EXPECT_EQ(origins[2].y, 48);
    // Spacing is a fraction of the line height between lines.
    block->lineMetrics(2, 0.5f, rects, origins);
    EXPECT_EQ(origins[1].y, 48 + 24);
    EXPECT_TRUE(sameRect(rects[2], {0, -36, 36, 12}));

    std::vector<Rect> short_(2);
    EXPECT_THROW(block->lineMetrics(1, 0, short_, origins), AssertionFailure);
}

TEST(TextBlock, OneLineIsTwoPixelsLargerThanItsInkAndMargins) {
    Ref<TextBlock> block = blockOf({u"JR"});
    const Vec2 size = block->measure(1, 0);
    EXPECT_EQ(size.x, 13 + 2 + 3 + 2);
    EXPECT_EQ(size.y, 24 + 2);
    const RectF b = block->bounds(1, 0);
    EXPECT_EQ(b.left, 2);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.right, 15);
    EXPECT_EQ(b.bottom, 24);

    Ref<TextBlockRenderer> renderer = rendererOf(block);
    const Drawn d = drawn(*renderer);
    ASSERT_EQ(d.width(), 20);
    ASSERT_EQ(d.height(), 26);
    // Ink from J's left edge to R's right one, one pixel in from each side; rows 14 above the
    // baseline, which lies at the margin plus the ascent.
    EXPECT_TRUE(sameRect(d.ink(), {1, 5, 19, 19}));
    EXPECT_EQ(d.at(1, 5), black);
    // Left transparent where nothing was drawn.
    EXPECT_EQ(d.at(0, 0), colorWithoutAlpha(black));
    ASSERT_EQ(renderer->lineRects().count(), 1);
    EXPECT_TRUE(sameRect(renderer->lineRects()[0], {1, 1, 14, 25}));
    EXPECT_TRUE(renderer->lineRects().containsPoint(1, 1));
    EXPECT_FALSE(renderer->lineRects().containsPoint(14, 1));
}

TEST(TextBlock, AlignmentMovesShortLines) {
    Ref<TextBlock> block = blockOf({u"H", u"HLH"});
    struct Case {
        uint8_t alignment;
        int32_t shortLeft;
    };
    // The long line's right edge is 28, the short one's 10.
    for (const Case& c : {Case{textAlignLeft, 1}, Case{textAlignCentre, 1 + 9}, Case{textAlignRight, 1 + 18}}) {
        SCOPED_TRACE(int(c.alignment));
        Ref<TextBlockRenderer> renderer = rendererOf(block);
        renderer->alignment = c.alignment;
        const Drawn d = drawn(*renderer);
        EXPECT_EQ(renderer->lineRects()[0].left, c.shortLeft);
        EXPECT_EQ(renderer->lineRects()[1].left, 1);
        // H's ink starts a pixel after its pen.
        EXPECT_EQ(d.alpha(c.shortLeft, 10), 0u);
        EXPECT_EQ(d.alpha(c.shortLeft + 1, 10), 255u);
    }
}

TEST(TextBlock, LinesFollowAtTheLineHeightPlusSpacing) {
    Ref<TextBlock> block = blockOf({u"H", u"H"});
    for (float spacing : {0.0f, 0.5f}) {
        SCOPED_TRACE(spacing);
        Ref<TextBlockRenderer> renderer = rendererOf(block);
        renderer->lineSpacing = spacing;
        const Drawn d = drawn(*renderer);
        const int32_t gap = spacing == 0 ? 0 : 12;
        EXPECT_EQ(d.height(), 48 + gap + 2);
        EXPECT_TRUE(sameRect(renderer->lineRects()[0], {1, 1, 11, 25}));
        EXPECT_TRUE(sameRect(renderer->lineRects()[1], {1, 25 + gap, 11, 49 + gap}));
        EXPECT_TRUE(sameRect(d.ink(), {2, 5, 10, 43 + gap}));
    }
}

TEST(TextBlock, BarsAndBackground) {
    Ref<TextBlock> block = blockOf({u"HL"});
    Ref<TextBlockRenderer> renderer = rendererOf(block);
    const Drawn d = drawn(*renderer, white, false, true);
    // The strike-out's row lies 6 above the baseline (row 19), across the inner and trailing part.
    for (int32_t x = 1; x < 19; ++x) EXPECT_EQ(d.at(x, 13), black) << x;
    EXPECT_EQ(d.at(19, 13), white);
    EXPECT_EQ(d.at(0, 0), white);
    // The underline starts 6 below the baseline: only its first row lies inside the picture.
    const Drawn u = drawn(*renderer, colorWithoutAlpha(black), true, false);
    EXPECT_EQ(u.alpha(5, 25), 255u);
    EXPECT_EQ(u.alpha(5, 24), 0u);
}

struct StopAt {
    int32_t calls = 0;
    int32_t stopAt = 0;
};

void stopOnCall(void* context, TextBlockRenderer*, bool& stop) {
    auto* s = static_cast<StopAt*>(context);
    stop = ++s->calls == s->stopAt;
}

TEST(TextBlock, CallbackStopsAfterALineOrARow) {
    Ref<TextBlock> block = blockOf({u"H", u"H"});
    Ref<TextBlockRenderer> renderer = rendererOf(block);
    StopAt afterLine{0, 1};
    renderer->lineCallback = stopOnCall;
    renderer->lineContext = &afterLine;
    const Drawn one = drawn(*renderer);
    EXPECT_EQ(renderer->lineRects().count(), 1);
    EXPECT_EQ(one.ink().bottom, 19);
    EXPECT_EQ(one.height(), 50);

    // Two lines, then the first composed row.
    StopAt afterRow{0, 3};
    renderer->lineContext = &afterRow;
    const Drawn rows = drawn(*renderer, white);
    EXPECT_EQ(rows.at(0, 0), white);
    EXPECT_EQ(rows.at(0, 1), colorWithoutAlpha(black));
    EXPECT_EQ(afterRow.calls, 3);
}

TEST(TextBlock, RendererOwnsTheBlockWhenAsked) {
    Ref<TextBlockRenderer> renderer = TextBlockRenderer::create();
    Ref<TextBlock> block = blockOf({u"H"});
    block->addRef();
    renderer->setBlock(block.get(), true);
    EXPECT_EQ(block->referenceCount(), 2);
    renderer->setBlock(nullptr, true);
    EXPECT_EQ(block->referenceCount(), 1);
    EXPECT_EQ(renderer->drawPlain(black, white, 1).get(), nullptr);
}

TEST(RectList, EmptyRectanglesAreNotStored) {
    RectList list;
    EXPECT_EQ(list.add({0, 0, 0, 5}), -1);
    EXPECT_EQ(list.add({3, 3, 5, 2}), -1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.add({0, 0, 2, 2}), 0);
    EXPECT_EQ(list.add({5, 5, 6, 6}), 1);
    EXPECT_TRUE(list.containsPoint(5, 5));
    EXPECT_FALSE(list.containsPoint(2, 0));
    list.clear();
    EXPECT_FALSE(list.containsPoint(0, 0));
}

} // namespace
} // namespace zt
