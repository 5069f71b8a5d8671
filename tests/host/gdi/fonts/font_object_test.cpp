/*
 * Exercises fonts as GDI objects and the way a LOGFONTW is turned into a measured face: selection
 * and deletion, contexts of separate callers, matching by name, made-up bold and oblique, size
 * limits, threads, and a configuration without fonts. The helpers each open a screen context,
 * select a font for the length of the call and return plain values, so nothing stays selected
 * between measurements. Expected numbers follow from the box font at 20 pixels per em, where edges
 * fall on whole pixels. The font configuration outlives a test, so the one that empties it loads
 * the test fonts again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/gdi/fonts.h"
#include "tests/host/gdi/dib_sections.h"
#include "tests/host/gdi/fonts/font_fixture.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

using test::Section;

using zt::test::boxFace;
using zt::test::monoFace;
using zt::test::sansFace;

TEXTMETRICW metricsOf(const LOGFONTW& f) {
    ScreenContext screen;
    // Declared after the context, so it is destroyed first: the font is deselected and deleted
    // while the context is still held.
    SelectedFont font(screen.dc, f);
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(screen.dc, &tm));
    return tm;
}

ABC abcOf(const LOGFONTW& f, char16_t c) {
    ScreenContext screen;
    SelectedFont font(screen.dc, f);
    ABC abc{};
    EXPECT_TRUE(GetCharABCWidthsW(screen.dc, c, c, &abc));
    return abc;
}

std::u16string familyOf(const LOGFONTW& f) {
    ScreenContext screen;
    SelectedFont font(screen.dc, f);
    // The first call, without a buffer, answers the size needed for the structure and the names
    // stored behind it.
    std::vector<uint8_t> buffer(GetOutlineTextMetricsW(screen.dc, 0, nullptr));
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (buffer.empty() || !GetOutlineTextMetricsW(screen.dc, static_cast<UINT>(buffer.size()), otm)) return {};
    // otmpFamilyName holds an offset from the start of the buffer, not an address, hence the
    // addition.
    return reinterpret_cast<const char16_t*>(buffer.data() + reinterpret_cast<uintptr_t>(otm->otmpFamilyName));
}

TEST(FontObjects, SelectAnswersThePreviousFontAndDeleteWaitsForDeselection) {
    ScreenContext screen;
    const LOGFONTW f = logFont(boxFace, boxEm);
    HFONT font = CreateFontIndirectW(&f);
    ASSERT_NE(font, 0u);
    HGDIOBJ stock = SelectObject(screen.dc, font);
    ASSERT_NE(stock, 0u); // every context starts with the stock font
    // Refused while the font is selected; the handle stays valid, as the next SelectObject shows
    // by answering it.
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(SelectObject(screen.dc, stock), font);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(SelectObject(screen.dc, font), 0u); // gone
    EXPECT_TRUE(DeleteObject(stock));             // stock objects stay
    TEXTMETRICW tm;
    EXPECT_TRUE(GetTextMetricsW(screen.dc, &tm));
    EXPECT_EQ(CreateFontIndirectW(nullptr), 0u);

    // A font selected into two contexts is deletable once both have let it go, also by ending.
    HFONT shared = CreateFontIndirectW(&f);
    HDC other = GetDC(0);
    SelectObject(screen.dc, shared);
    SelectObject(other, shared);
    // Ending this context drops one of the two selections. The one in screen.dc remains, so the
    // deletion below still fails until the stock font is back.
    EXPECT_EQ(ReleaseDC(0, other), 1);
    EXPECT_FALSE(DeleteObject(shared));
    SelectObject(screen.dc, stock);
    EXPECT_TRUE(DeleteObject(shared));
}

TEST(FontObjects, MemoryContextsSelectFontsBesideTheirBitmap) {
    Section s(4, -4, 32);
    const LOGFONTW f = logFont(monoFace, boxEm);
    HFONT font = CreateFontIndirectW(&f);
    HGDIOBJ stock = SelectObject(s.dc, font);
    ASSERT_NE(stock, 0u);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(s.dc, &tm));
    EXPECT_EQ(tm.tmAveCharWidth, 12);
    EXPECT_EQ(GetPixel(s.dc, 0, 0), 0u); // the bitmap is still selected
    EXPECT_TRUE(DeleteDC(s.dc));
    // The old handle is gone after DeleteDC, so the section gets a live context in its place.
    s.dc = CreateCompatibleDC(0);
    EXPECT_TRUE(DeleteObject(font)); // deleting the context let the font go
}

TEST(ScreenContexts, EachCallerHasItsOwn) {
    HDC a = GetDC(0), b = GetDC(0);
    ASSERT_NE(a, 0u);
    EXPECT_NE(a, b);
    const LOGFONTW box = logFont(boxFace, boxEm), mono = logFont(monoFace, boxEm);
    HFONT boxFont = CreateFontIndirectW(&box), monoFont = CreateFontIndirectW(&mono);
    SelectObject(a, boxFont);
    SelectObject(b, monoFont);
    SIZE sa, sb;
    ASSERT_TRUE(GetTextExtentPoint32W(a, u"  ", 2, &sa));
    ASSERT_TRUE(GetTextExtentPoint32W(b, u"  ", 2, &sb));
    // Two spaces of 5 pixels here and two of 12 in the mono font: each context measures with its
    // own font.
    EXPECT_EQ(sa.cx, 10);
    EXPECT_EQ(sb.cx, 24);
    // Answers the previous colour, black in a new context. The other context must stay black
    // afterwards.
    EXPECT_EQ(SetTextColor(a, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(b), RGB(0, 0, 0));
    EXPECT_FALSE(DeleteDC(a)); // given by GetDC: released, not deleted
    EXPECT_EQ(ReleaseDC(0, a), 1);
    EXPECT_EQ(ReleaseDC(0, a), 0);
    EXPECT_EQ(ReleaseDC(0, b), 1);
    EXPECT_TRUE(DeleteObject(boxFont));
    EXPECT_TRUE(DeleteObject(monoFont));
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(ReleaseDC(0, display), 0); // made by CreateDCW: deleted, not released
    EXPECT_TRUE(DeleteDC(display));
}

TEST(FontMatching, FacesMatchIgnoringCaseAndUnknownFacesGetTheDefaultSans) {
    EXPECT_EQ(familyOf(logFont(u"zt BOX", boxEm)), u"Zt Box");
    EXPECT_EQ(familyOf(logFont(u"No Such Face Anywhere", boxEm)), sansFace);
    EXPECT_EQ(familyOf(logFont(u"", boxEm)), sansFace);
    const TEXTMETRICW unknown = metricsOf(logFont(u"No Such Face Anywhere", -30));
    const TEXTMETRICW sans = metricsOf(logFont(sansFace, -30));
    // Comparing the whole structure shows that the fallback matches the sans font in every metric,
    // not just in its name.
    EXPECT_EQ(std::memcmp(&unknown, &sans, sizeof sans), 0);
}

TEST(FontMatching, SyntheticBoldWidensStemsToTheRight) {
    const TEXTMETRICW tm = metricsOf(logFont(boxFace, boxEm, FW_BOLD));
    EXPECT_EQ(tm.tmWeight, 700);
    // A 24th of 20 is below one pixel, so the minimum of one applies: the average goes from 8 to 9
    // and the maximum from 10 to 11. The height stays at 24 because only the width grows.
    EXPECT_EQ(tm.tmAveCharWidth, 9); // one pixel (a 24th of the em, at least one) more
    EXPECT_EQ(tm.tmMaxCharWidth, 11);
    EXPECT_EQ(tm.tmHeight, 24);
    const ABC h = abcOf(logFont(boxFace, boxEm, FW_BOLD), u'H');
    // The regular H is 1 + 8 + 1 = 10 pixels wide. Bold adds its pixel to the ink alone, giving 1
    // + 9 + 1 = 11.
    EXPECT_EQ(h.abcA, 1);
    EXPECT_EQ(h.abcB, 9u);
    EXPECT_EQ(h.abcC, 1);
    // Semi-bold is not bold enough to be made up.
    EXPECT_EQ(metricsOf(logFont(boxFace, boxEm, 600)).tmWeight, 400);
}

TEST(FontMatching, SyntheticObliqueSlantsByAQuarter) {
    const LOGFONTW f = logFont(boxFace, boxEm, FW_NORMAL, true);
    EXPECT_EQ(metricsOf(f).tmItalic, 255);
    // The 14-pixel stem of H leans 3.5 pixels: ink from 1 to 12.5.
    const ABC h = abcOf(f, u'H');
    EXPECT_EQ(h.abcA, 1);
    // The right edge at 12.5 is rounded out to 13, so the ink spans 13 - 1 = 12 pixels. The
    // advance remains 10, which leaves 10 - 1 - 12 = -3 for abcC.
    EXPECT_EQ(h.abcB, 12u);
    EXPECT_EQ(h.abcC, -3);
    ScreenContext screen;
    SelectedFont font(screen.dc, f);
    OUTLINETEXTMETRICW otm;
    ASSERT_TRUE(GetOutlineTextMetricsW(screen.dc, sizeof otm, &otm));
    // Given in tenths of a degree, and negative for a lean to the right.
    EXPECT_EQ(otm.otmItalicAngle, -140); // atan(0.25) = 14.04 degrees
    EXPECT_EQ(otm.otmfsSelection & OTM_ITALIC, OTM_ITALIC);
}

TEST(FontObjects, SizesAreCappedAtSixteenThousandPixelsPerEm) {
    // 16384 px per em: ascent 900 * 16.384 = 14745.6, descent 4915.2.
    for (LONG height : {-1000000, -16384, INT32_MIN, 1000000000}) {
        // Negative heights name the em and positive ones the whole cell, yet all four end at the
        // cap. INT32_MIN is a case of its own because its negation does not fit 32 bits.
        SCOPED_TRACE(height);
        const TEXTMETRICW tm = metricsOf(logFont(boxFace, height));
        EXPECT_EQ(tm.tmAscent, 14746);
        EXPECT_EQ(tm.tmHeight, 14746 + 4915);
    }
    // At the small end 0.9 pixels of ascent round up to 1.
    EXPECT_EQ(metricsOf(logFont(boxFace, -1)).tmAscent, 1);
}

TEST(FontObjects, TwoThreadsMeasureDifferentFontsAtOnce) {
    // Both threads count here, so it has to be atomic; it is read only after both have been
    // joined.
    std::atomic<int> failures{0};
    auto measure = [&failures](const char16_t* face, const char16_t* text, LONG expected) {
        for (int i = 0; i < 300; ++i) {
            ScreenContext screen;
            // Even rounds are bold and odd ones regular, so consecutive rounds of a thread never
            // ask for the same font.
            SelectedFont font(screen.dc, logFont(face, boxEm, i % 2 ? FW_NORMAL : FW_BOLD));
            SIZE size{};
            // Six characters gain 6 pixels in bold: the box text measures 41 or 47, the mono text
            // 72 or 78.
            const LONG bold = i % 2 ? 0 : 6; // a pixel more for each character
            if (!GetTextExtentPoint32W(screen.dc, text, 6, &size) || size.cx != expected + bold) ++failures;
        }
    };
    // Box: R 7, J 6, two spaces of 5, H 10, L 8. Mono: six of 12.
    std::thread box(measure, boxFace, u"RJ  HL", 7 + 6 + 5 + 5 + 10 + 8);
    std::thread mono(measure, monoFace, u"AB  BA", 6 * 12);
    box.join();
    mono.join();
    EXPECT_EQ(failures, 0);
}

TEST(FontConfiguration, WithoutFontsFontsMeasureAndDrawNothing) {
    zt::test::TempFolder folder;
    const std::string conf = folder.file("empty.conf");
    // Well-formed but naming no font folders, so loading it succeeds and leaves no fonts to match.
    std::ofstream(conf) << "<?xml version=\"1.0\"?><fontconfig></fontconfig>";
    ASSERT_TRUE(useFontConfiguration(conf.c_str()));
    {
        // The inner scope ends the section and its selected font before the test fonts are loaded
        // again.
        Section s(8, -8, 24);
        SelectedFont font(s.dc, logFont(u"Zt Box Other Size", -21));
        TEXTMETRICW tm;
        EXPECT_FALSE(GetTextMetricsW(s.dc, &tm));
        // The structure was not initialised, so the 0 shows that the failing call clears it.
        EXPECT_EQ(tm.tmHeight, 0);
        OUTLINETEXTMETRICW otm;
        EXPECT_EQ(GetOutlineTextMetricsW(s.dc, sizeof otm, &otm), 0u);
        SIZE size;
        EXPECT_FALSE(GetTextExtentPoint32W(s.dc, u"H", 1, &size));
        ABC abc;
        EXPECT_FALSE(GetCharABCWidthsW(s.dc, u'H', u'H', &abc));
        // Drawing reports success even though there is no glyph to draw; the pixel below stays
        // untouched.
        EXPECT_TRUE(ExtTextOutW(s.dc, 0, 0, 0, nullptr, u"H", 1, nullptr));
        EXPECT_EQ(GetPixel(s.dc, 2, 2), 0u);
    }
    EXPECT_FALSE(useFontConfiguration(folder.file("missing.conf").c_str()));
    zt::test::useTestFonts();
    // The usual 24 pixels, 18 of ascent and 6 of descent, show that the box font is found again.
    EXPECT_EQ(metricsOf(logFont(boxFace, boxEm)).tmHeight, 24);
}

} // namespace
} // namespace host
