/*
 * Holds the glyph font from glyphFontFactory to outlines worked out by hand for the box font, and
 * to GDI's own drawing of a sans face. The path through it is the one a caller takes:
 * createGlyphRun lays out a text, glyphInfo fills in the record of one glyph, and glyphPath turns
 * that record into a path around the glyph's own pen. The last test moves each path to its place,
 * fills it, and compares the ink with what ExtTextOutW leaves in a bitmap. No state passes between
 * the tests.
 */
#include "drawing/glyphs/glyph_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/raster/rasterizer.h"
#include "drawing/text/gdi_fonts.h"
#include "imaging/pictures/dib_section.h"
#include "tests/drawing/geometry/path_elements.h"
#include "tests/drawing/text/text_fixture.h"

namespace zt {
namespace {

using test::boxFont;
using test::Element;
using test::elementsOf;
using test::fontOf;
using test::sansFace;

constexpr PathCommand M = pathMoveTo, L = pathLineTo;

Ref<GlyphFont> madeGlyphFont() {
    return Ref<GlyphFont>::adopt(glyphFontFactory());
}

TEST(GlyphFont, FactoryMakesTheGdiGlyphFont) {
    Ref<GlyphFont> font = madeGlyphFont();
    ASSERT_NE(font.get(), nullptr);
    EXPECT_NE(dynamic_cast<GdiGlyphFont*>(font.get()), nullptr);
}

TEST(GlyphFont, OutlinesByThePitchAndFamilyByte) {
    struct Case {
        uint8_t pitch;
        bool outlines;
    };
    // TMPF_TRUETYPE is enough by itself; without it, TMPF_DEVICE and TMPF_VECTOR have to be set
    // together. FF_SWISS does not make up for a missing bit.
    const Case cases[] = {
        {host::TMPF_TRUETYPE, true},
        {host::TMPF_TRUETYPE | host::TMPF_VECTOR | host::TMPF_FIXED_PITCH, true},
        {host::TMPF_DEVICE | host::TMPF_VECTOR, true},
        {host::TMPF_DEVICE, false},
        {host::TMPF_VECTOR | host::TMPF_FIXED_PITCH | host::FF_SWISS, false},
        {0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(pitchHasOutlines(c.pitch), c.outlines) << int(c.pitch);
    EXPECT_TRUE(madeGlyphFont()->hasOutlines(boxFont()));
}

TEST(GlyphFont, OutlineMetricsOfTheFontOrEstimated) {
    // The box font: underline top 6 px below the baseline and 2 px thick, strike-out 6 px above
    // and 1 px thick (make_test_fonts.py).
    GlyphFontMetrics m;
    madeGlyphFont()->outlineMetrics(m, boxFont());
    EXPECT_EQ(m.ascent, 18);
    EXPECT_EQ(m.descent, 6);
    EXPECT_EQ(m.underlinePosition, -6);
    EXPECT_EQ(m.underlineThickness, 2);
    EXPECT_EQ(m.strikeoutPosition, 6);
    EXPECT_EQ(m.strikeoutThickness, 1);

    const GlyphFontMetrics e = estimatedGlyphFontMetrics(18, 6);
    EXPECT_EQ(e.ascent, 18);
    EXPECT_EQ(e.descent, 6);
    EXPECT_EQ(e.underlinePosition, -6 * estimatedBarPositionFactor);
    EXPECT_EQ(e.underlineThickness, 6 * estimatedBarThicknessFactor);
    EXPECT_EQ(e.strikeoutPosition, 12 * estimatedBarPositionFactor);
    EXPECT_EQ(e.strikeoutThickness, e.underlineThickness);
}

// Would reject each run it is asked about; GlyphRunAndItsPaths sets it on one run to see that the
// next does not inherit it.
void refuseEveryRun(void*, const String&, int32_t, int32_t, const FontSpec&, bool, bool& accepted) {
    accepted = false;
}

TEST(GlyphFont, GlyphRunAndItsPaths) {
    Ref<GlyphFont> font = madeGlyphFont();
    Ref<ShapedText> run = font->createGlyphRun(boxFont(), u"H L");
    EXPECT_EQ(run->runFilter(), nullptr); // put back as it was
    ASSERT_EQ(run->glyphCount(), 3);
    GlyphInfo info;
    run->glyphInfo(0, info);
    Path path;
    EXPECT_TRUE(font->glyphPath(info, path));
    // H's box with y growing downwards; the closing line is the consumer's.
    EXPECT_EQ(elementsOf(path), (std::vector<Element>{{1, 0, M}, {1, -14, L}, {9, -14, L}, {9, 0, L}}));
    // The space has no contours. Success with count 0 also shows that glyphPath empties the path,
    // which still held the four elements of H.
    run->glyphInfo(1, info);
    EXPECT_TRUE(font->glyphPath(info, path));
    EXPECT_EQ(path.count, 0);
    run->glyphInfo(2, info);
    // H advances 10 and the space 5, but the path below starts at x 2, not 17: glyphPath leaves
    // the pen position to the caller.
    EXPECT_EQ(info.x, 15);
    EXPECT_TRUE(font->glyphPath(info, path));
    EXPECT_EQ(elementsOf(path), (std::vector<Element>{{2, 0, M}, {2, -14, L}, {6, -14, L}, {6, 0, L}}));
    // A bold glyph is widened as GDI draws it.
    font->createGlyphRun(boxFont(fontBold), u"H")->glyphInfo(0, info);
    // Only the right side moves, from 9 to 10; the left one stays at 1.
    font->glyphPath(info, path);
    EXPECT_EQ(elementsOf(path), (std::vector<Element>{{1, 0, M}, {1, -14, L}, {10, -14, L}, {10, 0, L}}));

    // The filter is only installed for the first layout.
    run->setRunFilter(refuseEveryRun, nullptr);
    Ref<ShapedText> again = font->createGlyphRun(boxFont(), u"H");
    EXPECT_EQ(again->runFilter(), nullptr);
}

// Coverage of a text drawn in black on white, or black at alpha 0..255: its ink bounds and sum.
struct Ink {
    // Inverted bounds, so the first pixel that counts replaces all four. right and bottom are one
    // past the last pixel.
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int64_t total = 0;
    void add(int32_t x, int32_t y, uint32_t coverage) {
        total += coverage;
        if (coverage < 32) return; // the faintest edges depend on the rasterizer
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
    }
};

struct Offset {
    Vec2 pen;
};

// The rasterizer calls this for path elements to shift glyph coordinates to the pen. It reads the
// pen through the pointer, so changing offset.pen is enough between glyphs.
Vec2 moveByPen(void* context, Rasterizer*, const PathElement* e) {
    const Vec2 pen = static_cast<Offset*>(context)->pen;
    return {e->x + pen.x, e->y + pen.y};
}

TEST(GlyphFont, PathsDrawAsGdiDrawsTheGlyphs) {
    constexpr int32_t width = 240, height = 80, x0 = 10, y0 = 10;
    for (const char16_t* text : {u"Sg@&", u"Hamburgefonstiv", u"(Q)"}) {
        SCOPED_TRACE(std::u16string_view(text).size());
        const FontSpec font = fontOf(sansFace, 22);
        Ref<DibSection> dib = DibSection::create();
        dib->allocate(width, -height, 32);
        // White paper: black text lowers a channel, so 255 less the channel is the coverage summed
        // below.
        for (int32_t y = 0; y < height; ++y) std::memset(dib->topDownRow(y), 0xFF, width * 4u);
        {
            SelectedFont selected(dib->memoryDC(), font);
            host::SetTextColor(dib->memoryDC(), 0);
            host::SetBkMode(dib->memoryDC(), host::TRANSPARENT);
            const auto n = static_cast<host::UINT>(std::u16string_view(text).size());
            ASSERT_TRUE(host::ExtTextOutW(dib->memoryDC(), x0, y0, 0, nullptr, text, n, nullptr));
        }
        Ink gdi;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) gdi.add(x, y, 255 - dib->topDownRow(y)[x * 4]);

        Ref<GlyphFont> glyphs = madeGlyphFont();
        Ref<ShapedText> run = glyphs->createGlyphRun(font, text);
        Ref<Rasterizer> rasterizer = Rasterizer::create();
        rasterizer->setPaintColor(makeColor(0, 0, 0, 255));
        rasterizer->createTargetClear(width, height);
        Offset offset;
        rasterizer->setPointTransform(moveByPen, &offset);
        for (int32_t g = 0; g < run->glyphCount(); ++g) {
            GlyphInfo info;
            run->glyphInfo(g, info);
            Path path;
            glyphs->glyphPath(info, path);
            // GDI's default alignment puts the top of the character cell at y0, so the baseline
            // lies info.ascent lower; the paths are measured from that baseline.
            offset.pen = {static_cast<float>(x0 + info.x), static_cast<float>(y0 + info.ascent)};
            rasterizer->fillPath(path, false);
        }
        Ref<Bitmap> picture = rasterizer->detachTarget();
        Ink ours;
        // The target started clear and the paint is opaque black, so coverage ends up in the alpha
        // byte.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) ours.add(x, y, picture->row32(y)[x] >> 24);

        // Without any GDI ink the tolerance of the total would be 0 and two blank pictures would
        // agree.
        ASSERT_GT(gdi.total, 0);
        EXPECT_NEAR(ours.left, gdi.left, 1);
        EXPECT_NEAR(ours.top, gdi.top, 1);
        EXPECT_NEAR(ours.right, gdi.right, 1);
        EXPECT_NEAR(ours.bottom, gdi.bottom, 1);
        EXPECT_NEAR(static_cast<double>(ours.total), static_cast<double>(gdi.total), gdi.total * 0.03);
    }
}

} // namespace
} // namespace zt
