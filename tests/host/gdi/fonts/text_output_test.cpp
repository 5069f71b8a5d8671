/*
 * Draws text into DIB sections with ExtTextOutW and checks the resulting pixels. A canvas starts
 * out filled with a known paper colour; a test selects a font, sets the colours and background
 * mode, draws, and compares the pixels with rectangles worked out from the box font's metrics.
 * Because the box glyphs are whole-pixel rectangles, position, clipping, background and bars can
 * be checked exactly, while the outline fonts serve for blending and for linked faces. Font,
 * colours and mode belong to the context and must be set before the call that draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "host/gdi/fonts.h"
#include "tests/host/gdi/dib_sections.h"
#include "tests/host/gdi/fonts/font_fixture.h"

namespace host {
namespace {

using test::Section;

using zt::test::boxFace;
using zt::test::fallbackFace;
using zt::test::sansFace;

constexpr COLORREF ink = RGB(200, 100, 50);
constexpr COLORREF paper = RGB(30, 20, 10);

// A top-down section of 40 x 30 whose every pixel is blue 10, green 20, red 30 (and alpha 77 at
// 32 bits).
struct Canvas : Section {
    // The height is passed on negated, which makes the section top-down; at() relies on that when
    // it takes row y to start y strides into the memory.
    explicit Canvas(int32_t bitCount, int32_t width = 40, int32_t height = 30)
        : Section(width, -height, bitCount)
        , bytes(bitCount / 8)
        , stride((width * bytes + 3) & ~3) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = at(x, y);
                // Pixels are stored blue first, so these bytes are the colour RGB(30, 20, 10) that
                // paper names.
                p[0] = 10, p[1] = 20, p[2] = 30;
                if (bytes == 4) p[3] = 77;
            }
    }
    // Does not check the range: x and y have to lie within the canvas.
    uint8_t* at(int32_t x, int32_t y) const { return bits + y * stride + x * bytes; }
    // Has to stay declared before stride, whose initialiser reads it; members are initialised in
    // the order they are declared.
    int32_t bytes;
    int32_t stride;
};

// Right and bottom are exclusive, as in a GDI RECT, so boxes that touch share no pixel.
struct Box {
    int32_t left, top, right, bottom;
    bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// "HL" with its cell at (2, 3): baseline at row 21, H's ink 1..9 px and L's 2..6 px after H's
// advance of 10, both 14 px high.
constexpr Box hInk{3, 7, 11, 21}, lInk{14, 7, 18, 21};

// Compares a canvas with the colour that expected(x, y) returns. The loops are fixed at 40 x 30,
// so it fits canvases of the default size; tests with other sizes go through the pixels
// themselves.
void expectPixels(const Canvas& c, auto expected) {
    int mismatches = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const COLORREF want = expected(x, y);
            const uint8_t* p = c.at(x, y);
            const COLORREF got = RGB(p[2], p[1], p[0]);
            // Only the first four mismatches are reported, which is enough to fail the test
            // without a message for each wrong pixel.
            if (got != want && ++mismatches < 5) ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << got;
            // At 32 bits the fourth byte has to keep its 77: drawing text may change the colours
            // but not the alpha.
            if (c.bytes == 4 && p[3] != 77 && ++mismatches < 5) ADD_FAILURE() << "alpha at " << x << ", " << y;
        }
}

TEST(ExtTextOut, BoxGlyphsCoverExactlyTheirRectanglesAtBothDepths) {
    for (int32_t depth : {24, 32}) {
        SCOPED_TRACE(depth);
        Canvas c(depth);
        SelectedFont font(c.dc, logFont(boxFace, boxEm));
        SetTextColor(c.dc, ink);
        // The return value is the mode before the call, which shows that a new context starts out
        // opaque.
        EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
        ASSERT_TRUE(ExtTextOutW(c.dc, 2, 3, 0, nullptr, u"HL", 2, nullptr));
        expectPixels(c, [](int32_t x, int32_t y) { return hInk.contains(x, y) || lInk.contains(x, y) ? ink : paper; });
    }
}

TEST(ExtTextOut, HebrewIsDrawnFromTheRight) {
    Canvas c(24);
    SelectedFont font(c.dc, logFont(boxFace, boxEm));
    SetTextColor(c.dc, ink);
    SetBkMode(c.dc, TRANSPARENT);
    // Alef then bet: bet comes first from the left (ink 1..8, 14 high), alef after bet's advance
    // of 9 (ink 1..9, 12 high).
    ASSERT_TRUE(ExtTextOutW(c.dc, 2, 3, 0, nullptr, u"\u05D0\u05D1", 2, nullptr));
    // Bet's pen is at x 2, which puts its ink at 3..10; alef's pen is at 2 + 9 = 11, which puts
    // its ink at 12..20. With the baseline at row 21 their tops are 21 - 14 = 7 and 21 - 12 = 9.
    const Box betInk{3, 7, 10, 21}, alefInk{12, 9, 20, 21};
    expectPixels(c,
                 [&](int32_t x, int32_t y) { return betInk.contains(x, y) || alefInk.contains(x, y) ? ink : paper; });
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"\u05D0\u05D1", 2, &size));
    EXPECT_EQ(size.cx, 19);
}

TEST(ExtTextOut, CharactersTheFontLacksComeFromTheLinkedFace) {
    // 中 is in no test font but Droid Sans Fallback: between H and L it is drawn as that face
    // draws it, on the box font's baseline.
    const std::u16string text = u"H\u4E2DL";
    // Wider than the default canvas, to leave room for the Chinese character between H and L.
    Canvas linked(24, 60, 30), direct(24, 60, 30);
    int32_t width = 0, ascent = 0;
    {
        SelectedFont font(direct.dc, logFont(fallbackFace, boxEm));
        SIZE size;
        ASSERT_TRUE(GetTextExtentPoint32W(direct.dc, u"\u4E2D", 1, &size));
        width = size.cx;
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(direct.dc, &tm));
        ascent = tm.tmAscent;
        SetTextColor(direct.dc, ink);
        SetBkMode(direct.dc, TRANSPARENT);
        // Drawn where the linked text should have it: the pen at 2 + 10 = 12, after H, and the
        // cell's top placed so that this face's ascent ends on the box font's baseline, 3 + 18 =
        // 21.
        ASSERT_TRUE(ExtTextOutW(direct.dc, 12, 3 + 18 - ascent, 0, nullptr, u"\u4E2D", 1, nullptr));
    }
    // Makes sure the fallback face really supplied a glyph: the box font's missing glyph would be
    // 8 wide.
    ASSERT_GT(width, 10);
    SelectedFont font(linked.dc, logFont(boxFace, boxEm));
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32W(linked.dc, text.data(), 3, &size));
    EXPECT_EQ(size.cx, 10 + width + 8);
    SetTextColor(linked.dc, ink);
    SetBkMode(linked.dc, TRANSPARENT);
    ASSERT_TRUE(ExtTextOutW(linked.dc, 2, 3, 0, nullptr, text.data(), 3, nullptr));
    const Box lAfter{2 + 10 + width + 2, 7, 2 + 10 + width + 6, 21};
    int32_t mismatches = 0, cjkInk = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            const uint8_t* p = linked.at(x, y);
            const COLORREF got = RGB(p[2], p[1], p[0]);
            COLORREF want = paper;
            if (hInk.contains(x, y) || lAfter.contains(x, y)) {
                want = ink;
            } else if (x >= 12 && x < 12 + width) {
                // Between H and L the reference canvas gives the expected colour, blended edges
                // included.
                const uint8_t* q = direct.at(x, y);
                want = RGB(q[2], q[1], q[0]);
                cjkInk += want != paper;
            }
            mismatches += got != want;
        }
    EXPECT_EQ(mismatches, 0);
    // Without this the test would also pass if both canvases had stayed blank there.
    EXPECT_GT(cjkInk, 20);
}

TEST(ExtTextOut, DrawsItsOwnLayoutWhateverWasLaidOutBefore) {
    // Drawing takes the layout of a measure just before it again: only for the same text, font
    // and options. With the pen at 2, 3: J's ink reaches 2 px left of it, onto column 0; then f,
    // i and H, unligated.
    const std::u16string text = u"JfiH";
    const auto n = static_cast<int32_t>(text.size());
    // The advances before H are 6 for J and 10 for f and i together, so its pen is at 2 + 16 = 18
    // and its ink starts at 19.
    const Box inks[] = {{0, 7, 6, 21}, {9, 7, 13, 21}, {15, 11, 17, 21}, {19, 7, 27, 21}};
    // Measures in a screen context, not in the canvas that is drawn on, so a remembered layout
    // would have to carry over from one context to another.
    const auto measure = [&](LOGFONTW f) {
        ScreenContext screen;
        SelectedFont font(screen.dc, f);
        SIZE size;
        ASSERT_TRUE(GetTextExtentPoint32W(screen.dc, text.data(), n, &size));
    };
    struct Before {
        const char* name;
        std::function<void()> layOut;
    };
    // Only "the same measure" leaves a layout the drawing may take over. The others differ from it
    // in text, face, size or options, and taking one of those would put the ink in the wrong
    // place.
    const Before cases[] = {
        {"another text",
         [] {
             ScreenContext screen;
             SelectedFont font(screen.dc, logFont(boxFace, boxEm));
             SIZE size;
             ASSERT_TRUE(GetTextExtentPoint32W(screen.dc, u"HL", 2, &size));
         }},
        {"the same measure", [&] { measure(logFont(boxFace, boxEm)); }},
        {"another face", [&] { measure(logFont(sansFace, boxEm)); }},
        {"another size", [&] { measure(logFont(boxFace, -10)); }},
        {"a ligated placement",
         [&] {
             ScreenContext screen;
             SelectedFont font(screen.dc, logFont(boxFace, boxEm));
             GCP_RESULTSW r{};
             r.lStructSize = sizeof r;
             r.nGlyphs = static_cast<UINT>(n);
             const DWORD flags = GCP_LIGATE | GCP_GLYPHSHAPE | GCP_REORDER | GCP_DIACRITIC;
             // Unligated, the text is 6 + 10 + 10 = 26 wide; 25 shows that this placement did form
             // the ligature, so its layout differs from the one to be drawn.
             ASSERT_EQ(LOWORD(GetCharacterPlacementW(screen.dc, text.data(), n, 0, &r, flags)), 25);
         }},
    };
    for (const Before& before : cases) {
        SCOPED_TRACE(before.name);
        Canvas c(24);
        SelectedFont font(c.dc, logFont(boxFace, boxEm));
        SetTextColor(c.dc, ink);
        SetBkMode(c.dc, TRANSPARENT);
        // Called after the canvas is set up and right before the drawing, so that no other layout
        // comes in between.
        before.layOut();
        ASSERT_TRUE(ExtTextOutW(c.dc, 2, 3, 0, nullptr, text.data(), n, nullptr));
        expectPixels(c, [&](int32_t x, int32_t y) {
            return std::any_of(std::begin(inks), std::end(inks), [&](const Box& b) { return b.contains(x, y); })
                       ? ink
                       : paper;
        });
    }
}

TEST(ExtTextOut, OpaqueBackgroundFillsTheCell) {
    Canvas c(32);
    SelectedFont font(c.dc, logFont(boxFace, boxEm));
    SetTextColor(c.dc, ink);
    // The background mode is left alone, as a new context is opaque already.
    SetBkColor(c.dc, RGB(1, 2, 3));
    ASSERT_TRUE(ExtTextOutW(c.dc, 2, 3, 0, nullptr, u"HL", 2, nullptr));
    // The cell: the advances (18) wide, the height (24) high; the canvas ends at row 30.
    const Box cell{2, 3, 20, 27};
    expectPixels(c, [&](int32_t x, int32_t y) {
        // Ink is tested first because the glyphs lie inside the cell and are drawn over its
        // background.
        if (hInk.contains(x, y) || lInk.contains(x, y)) return ink;
        return cell.contains(x, y) ? RGB(1, 2, 3) : paper;
    });
}

TEST(ExtTextOut, ClippedToTheRectangleAndTheContext) {
    Canvas c(24);
    SelectedFont font(c.dc, logFont(boxFace, boxEm));
    SetTextColor(c.dc, ink);
    SetBkMode(c.dc, TRANSPARENT);
    RECT rect{5, 10, 16, 15};
    IntersectClipRect(c.dc, 0, 0, 15, 30);
    ASSERT_TRUE(ExtTextOutW(c.dc, 2, 3, ETO_CLIPPED, &rect, u"HL", 2, nullptr));
    // The overlap of both clips: columns 5..16 cut by the context to 5..15, rows 10..15. What is
    // left is H from column 5 on and the single column 14 of L.
    const Box clip{5, 10, 15, 15};
    expectPixels(c, [&](int32_t x, int32_t y) {
        return clip.contains(x, y) && (hInk.contains(x, y) || lInk.contains(x, y)) ? ink : paper;
    });

    // ETO_OPAQUE fills the rectangle (within the context's clip) before the text.
    Canvas d(24);
    SetBkColor(d.dc, RGB(1, 2, 3));
    SetBkMode(d.dc, TRANSPARENT);
    // The fill needs neither text nor an opaque background mode: the string is empty and the mode
    // transparent.
    ASSERT_TRUE(ExtTextOutW(d.dc, 0, 0, ETO_OPAQUE, &rect, u"", 0, nullptr));
    expectPixels(d, [&](int32_t x, int32_t y) { return Box{5, 10, 16, 15}.contains(x, y) ? RGB(1, 2, 3) : paper; });
}

TEST(ExtTextOut, UnderlineAndStrikeOutBars) {
    Canvas c(32);
    SelectedFont font(c.dc, logFont(boxFace, boxEm, FW_NORMAL, false, true, true));
    SetTextColor(c.dc, ink);
    SetBkMode(c.dc, TRANSPARENT);
    ASSERT_TRUE(ExtTextOutW(c.dc, 2, 3, 0, nullptr, u"H ", 2, nullptr));
    // Under the advances (15): the underline's top 6 px below the baseline, 2 px thick (below the
    // cell); the strike-out's top 6 px above it, 1 px thick.
    const Box underline{2, 27, 17, 29}, strike{2, 15, 17, 16};
    expectPixels(c, [&](int32_t x, int32_t y) {
        return hInk.contains(x, y) || underline.contains(x, y) || strike.contains(x, y) ? ink : paper;
    });
}

TEST(ExtTextOut, AntiAliasingBlendsEachChannelLinearly) {
    Canvas c(32);
    SelectedFont font(c.dc, logFont(sansFace, -24));
    SetTextColor(c.dc, ink);
    SetBkMode(c.dc, TRANSPARENT);
    ASSERT_TRUE(ExtTextOutW(c.dc, 1, 1, 0, nullptr, u"og", 2, nullptr));
    int partial = 0, full = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const uint8_t* p = c.at(x, y);
            ASSERT_EQ(p[3], 77);
            // Red moves furthest (30 to 200): its share is the coverage the others moved by.
            const double share = (p[2] - 30) / 170.0;
            ASSERT_GE(share, 0.0);
            EXPECT_NEAR(p[1], 20 + share * 80, 1.0);
            EXPECT_NEAR(p[0], 10 + share * 40, 1.0);
            if (p[2] == 200)
                ++full;
            else if (p[2] != 30)
                ++partial;
        }
    // Both kinds of pixel have to occur, or the blending check would hold for a blank or a
    // hard-edged picture as well.
    EXPECT_GT(partial, 20);
    EXPECT_GT(full, 20);
}

TEST(ExtTextOut, AHugeFontCostsNoMoreThanThePicture) {
    Canvas c(24, 64, 64);
    // 16 384 px per em: H's ink spans columns 819..7373 and rows baseline - 11469 .. baseline.
    SelectedFont font(c.dc, logFont(boxFace, -1000000));
    SetTextColor(c.dc, ink);
    SetBkMode(c.dc, TRANSPARENT);
    // The baseline lands near row -5000 + 14746 = 9746, so the first H covers rows from about
    // -1723 and columns from -181 to 6373. The 64 x 64 picture lies wholly inside its ink.
    ASSERT_TRUE(ExtTextOutW(c.dc, -1000, -5000, 0, nullptr, u"HHHH", 4, nullptr));
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(GetPixel(c.dc, x, y), ink) << x << ", " << y;
}

TEST(ExtTextOut, RefusesWhatItCannotDo) {
    Canvas c(24);
    RECT rect{0, 0, 4, 4};
    const int32_t spacing[1] = {3};
    // Character spacing is not supported, so passing an array fails the call instead of being
    // ignored.
    EXPECT_FALSE(ExtTextOutW(c.dc, 0, 0, 0, nullptr, u"H", 1, spacing));
    EXPECT_FALSE(ExtTextOutW(c.dc, 0, 0, 0x10, &rect, u"H", 1, nullptr)); // glyph indices
    EXPECT_FALSE(ExtTextOutW(c.dc, 0, 0, ETO_CLIPPED, nullptr, u"H", 1, nullptr));
    EXPECT_FALSE(ExtTextOutW(c.dc, 0, 0, 0, nullptr, nullptr, 1, nullptr));
    ScreenContext screen; // no pixels
    EXPECT_FALSE(ExtTextOutW(screen.dc, 0, 0, 0, nullptr, u"H", 1, nullptr));
    // A refused mode returns 0 and leaves the old one in place.
    EXPECT_EQ(SetBkMode(c.dc, 3), 0);
    EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
    EXPECT_EQ(SetTextColor(0x1234, ink), CLR_INVALID);
    EXPECT_EQ(GetBkColor(c.dc), RGB(255, 255, 255));
}

} // namespace
} // namespace host
