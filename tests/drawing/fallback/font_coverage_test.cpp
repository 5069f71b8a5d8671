/*
 * Reads which characters a font has, through DirectWrite and through GDI, and compares the result
 * with the box font's known character map. It also hides libraries and single procedures to show
 * that a missing entry point gives false and an empty set. Hiding works only together with
 * reloadEntryPoints, since the lookups are kept between calls. The last test reads glyph widths by
 * index through the same kind of optional entry point.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawing/fallback/font_coverage.h"
#include "drawing/text/gdi_fonts.h"
#include "foundation/core/assert.h"
#include "foundation/core/ref.h"
#include "host/winsys/libraries.h"
#include "tests/drawing/fallback/fallback_fixture.h"
#include "tests/drawing/text/text_fixture.h"

namespace zt {
namespace {

using test::boxFont;

// Every code point the set holds up to the end of plane 1.
std::vector<uint32_t> members(const CodePointSet& set) {
    std::vector<uint32_t> out;
    for (uint32_t c = 0; c <= 0x1FFFF; ++c)
        if (set.contains(c)) out.push_back(c);
    return out;
}

TEST_F(FallbackTest, BothPathsReadTheBoxFontsCharacterMap) {
    struct Case {
        const char* name;
        CoverageFunction coverage;
        std::vector<uint32_t> expected;
    };
    std::vector<uint32_t> basic = test::boxCharacters;
    // The last entry is 0x1D400, the one character beyond the basic plane.
    basic.pop_back();
    const Case cases[] = {
        // Only the DirectWrite-like face reports the character beyond the basic plane.
        {"directWrite", directWriteUnicodeRanges, test::boxCharacters},
        {"gdi", gdiUnicodeRanges, basic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (FontStyle style : {FontStyle{0}, fontBold, fontItalic, FontStyle(fontBold | fontItalic)}) {
            auto set = Ref<CodePointSet>::adopt(new CodePointSet);
            EXPECT_TRUE(c.coverage(boxFont(style), *set, 0, 0));
            // The scan in members runs upwards and boxCharacters is in ascending order, so this
            // comparison catches both missing and extra characters.
            EXPECT_EQ(members(*set), c.expected);
        }
    }
}

TEST_F(FallbackTest, MissingEntryPointsLeaveTheSetsEmpty) {
    // DirectWrite must be usable before anything is hidden, or a false result further down would
    // prove nothing.
    EXPECT_TRUE(isDirectWriteUsable());
    struct Case {
        const char* name;
        const char16_t* library;
        const char* procedure; // null: the whole library
        CoverageFunction coverage;
    };
    const Case cases[] = {
        {"no glyph-set entry", u"gdi32", "GetFontUnicodeRanges", gdiUnicodeRanges},
        {"no gdi32", u"gdi32", nullptr, gdiUnicodeRanges},
        {"no factory entry", u"dwrite", "DWriteCreateFactory", directWriteUnicodeRanges},
        {"no dwrite", u"dwrite", nullptr, directWriteUnicodeRanges},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.procedure)
            host::setProcedureHidden(c.library, c.procedure, true);
        else
            host::setLibraryHidden(c.library, true);
        reloadEntryPoints();
        auto set = Ref<CodePointSet>::adopt(new CodePointSet);
        EXPECT_FALSE(c.coverage(boxFont(), *set, 0, 0));
        EXPECT_TRUE(members(*set).empty());
        // The string_view makes this a comparison of text; two char16_t pointers would be compared
        // by address.
        EXPECT_EQ(isDirectWriteUsable(), c.library != std::u16string_view(u"dwrite"));
        // Everything is shown again before the next row, because TearDown runs only once, after
        // the whole table.
        host::showAllLibraries();
        reloadEntryPoints();
    }
}

TEST_F(FallbackTest, AbcWidthsByGlyphIndex) {
    ScreenFont screen(boxFont());
    // .notdef, H and L of the box font (make_test_fonts.py).
    const uint16_t glyphs[] = {0, 2, 3};
    host::ABC widths[2] = {};
    // The arguments after the array are its length, the first position counted from 0, and how
    // many to read. Position 1 and count 2 select glyphs 2 and 3, which are H and L.
    ASSERT_TRUE(gdiAbcWidthsByGlyph(screen.dc(), glyphs, 3, 1, 2, widths));
    EXPECT_EQ(widths[0].abcA, 1);
    EXPECT_EQ(widths[0].abcB, 8u);
    EXPECT_EQ(widths[0].abcC, 1);
    EXPECT_EQ(widths[1].abcA, 2);
    EXPECT_EQ(widths[1].abcB, 4u);
    // Position 3 is already past the three glyphs, and in the next call 2 + 2 = 4 runs over the
    // end.
    EXPECT_THROW(gdiAbcWidthsByGlyph(screen.dc(), glyphs, 3, 3, 1, widths), AssertionFailure);
    EXPECT_THROW(gdiAbcWidthsByGlyph(screen.dc(), glyphs, 3, 2, 2, widths), AssertionFailure);
    host::setProcedureHidden(u"gdi32", "GetCharABCWidthsI", true);
    reloadEntryPoints();
    // The range is valid here, so the missing procedure is reported by false and not by an
    // assertion.
    EXPECT_FALSE(gdiAbcWidthsByGlyph(screen.dc(), glyphs, 3, 0, 1, widths));
}

} // namespace
} // namespace zt
