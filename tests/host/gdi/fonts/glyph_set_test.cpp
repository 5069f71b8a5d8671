/*
 * Checks the character ranges GetFontUnicodeRanges reports for the font selected into a context.
 * The helper asks for the size with a null record, allocates that much and asks again, then hands
 * back pairs of first character and length along with the supported count. A font has to be
 * selected before the helper runs, since the answer describes the selection.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "host/gdi/fonts.h"
#include "host/kernel/errors.h"
#include "tests/host/gdi/fonts/font_fixture.h"

namespace host {
namespace {

using zt::test::boxFace;
using zt::test::monoFace;

// The record GetFontUnicodeRanges fills, in whole words and read through a pointer so that the
// ranges past the first are the record's own.
std::vector<std::pair<char16_t, uint16_t>> rangesOf(HDC dc, DWORD& supported) {
    const DWORD size = GetFontUnicodeRanges(dc, nullptr);
    EXPECT_GE(size, sizeof(GLYPHSET));
    // One word more than the record needs; it keeps its filler unless the call writes too far.
    std::vector<DWORD> words(size / sizeof(DWORD) + 1, 0xEEEEEEEE);
    auto* set = reinterpret_cast<GLYPHSET*>(words.data());
    EXPECT_EQ(GetFontUnicodeRanges(dc, set), size);
    EXPECT_EQ(set->cbThis, size);
    EXPECT_EQ(size, offsetof(GLYPHSET, ranges) + set->cRanges * sizeof(WCRANGE));
    // Nothing written past the record.
    EXPECT_EQ(words.back(), 0xEEEEEEEE);
    supported = set->cGlyphsSupported;
    std::vector<std::pair<char16_t, uint16_t>> out;
    const WCRANGE* ranges = set->ranges;
    for (DWORD i = 0; i < set->cRanges; ++i) out.emplace_back(ranges[i].wcLow, ranges[i].cGlyphs);
    return out;
}

TEST(GlyphSet, BoxFontRangesAreItsCharacterMapInTheBasicPlane) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    DWORD supported = 0;
    // U+1D400 lies beyond the plane GDI's 16-bit ranges reach.
    const std::vector<std::pair<char16_t, uint16_t>> expected{
        {0x20, 1}, {0x31, 2}, {0x48, 1}, {0x4A, 1}, {0x4C, 1}, {0x52, 1}, {0x66, 2}, {0x69, 1}, {0x301, 1}, {0x5D0, 3},
    };
    EXPECT_EQ(rangesOf(screen.dc, supported), expected);
    // The range lengths add up: 1 + 2 + 1 + 1 + 1 + 1 + 2 + 1 + 1 + 3 = 14.
    EXPECT_EQ(supported, 14u);
}

TEST(GlyphSet, BoldAndItalicOfTheSameFaceCoverTheSame) {
    ScreenContext screen;
    DWORD regular = 0, styled = 0;
    std::vector<std::pair<char16_t, uint16_t>> a, b;
    {
        // The block ends this selection before the bold italic font is selected.
        SelectedFont font(screen.dc, logFont(monoFace, boxEm));
        a = rangesOf(screen.dc, regular);
    }
    {
        SelectedFont font(screen.dc, logFont(monoFace, boxEm, FW_BOLD, true));
        b = rangesOf(screen.dc, styled);
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(regular, 3u);
}

TEST(GlyphSet, NoContextFails) {
    // Cleared so that the error read below comes from the call.
    SetLastError(0);
    EXPECT_EQ(GetFontUnicodeRanges(0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
} // namespace host
