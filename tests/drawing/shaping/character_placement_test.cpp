#include "drawing/shaping/character_placement.h"

#include <gtest/gtest.h>

#include <vector>

#include "drawing/text/gdi_fonts.h"
#include "host/gdi/placement_script.h"
#include "tests/drawing/text/text_fixture.h"

namespace zt {
namespace {

// The box font's glyphs H, L, f, i and fi (tests/fixtures/fonts/make_test_fonts.py).
constexpr char16_t glyphH = 2, glyphL = 3, glyphF = 7, glyphI = 8, glyphFi = 9;

class CharacterPlacementTest : public ::testing::Test {
protected:
    void TearDown() override { host::setCharacterPlacementScript({}); }
    ScreenFont box{test::boxFont()};
};

TEST_F(CharacterPlacementTest, TheMaskDecidesWhichArraysAreMadeAndHowTheyAreFilled) {
    const String text = u"fiH";
    CharacterPlacement p;
    ASSERT_TRUE(characterPlacement(p, box.dc(), text.data(), 3, layoutPlacementFlags, placeRunMask));
    EXPECT_EQ(p.results.lStructSize, 64u);
    EXPECT_EQ(p.results.nMaxFit, 3);
    EXPECT_EQ(p.glyphCount(), 2);
    // Order and advances have one entry more than the characters, left at -1.
    EXPECT_EQ(p.order, (std::vector<host::UINT>{0, 0, 1, static_cast<host::UINT>(-1)}));
    EXPECT_EQ(p.dx, (std::vector<int32_t>{9, 10, -1, -1}));
    EXPECT_EQ(p.classes, (std::vector<char>{1, 1, 0}));
    EXPECT_EQ(p.glyphs, (std::vector<char16_t>{glyphFi, glyphH, 0}));
    EXPECT_TRUE(p.outString.empty());
    EXPECT_TRUE(p.carets.empty());
    EXPECT_EQ(p.results.lpCaretPos, nullptr);
    EXPECT_EQ(p.results.lpOutString, nullptr);

    // The other arrays only: the string in display order and the carets.
    ASSERT_TRUE(characterPlacement(p, box.dc(), text.data(), 3, layoutPlacementFlags, placeOutString | placeCarets));
    EXPECT_EQ(String(p.outString.begin(), p.outString.end()), u"fiH");
    EXPECT_EQ(p.carets.size(), 3u);
    EXPECT_EQ(p.carets[2], 9);
    EXPECT_TRUE(p.order.empty());
    EXPECT_EQ(p.results.lpOrder, nullptr);
}

TEST_F(CharacterPlacementTest, AFailedPlacementGivesLogicalOrderAndAbcAdvances) {
    host::setCharacterPlacementScript(
        [](host::HDC, const char16_t*, int32_t, host::GCP_RESULTSW*, host::DWORD) { return host::DWORD{0}; });
    const String text = u"fiLx"; // x: the box font has no glyph for it
    CharacterPlacement p;
    EXPECT_FALSE(characterPlacement(p, box.dc(), text.data(), 4, layoutPlacementFlags, placeRunMask));
    EXPECT_EQ(p.glyphCount(), 4);
    EXPECT_EQ(p.order, (std::vector<host::UINT>{0, 1, 2, 3, static_cast<host::UINT>(-1)}));
    // Missing glyphs are marked.
    EXPECT_EQ(p.glyphs, (std::vector<char16_t>{glyphF, glyphI, glyphL, 0xFFFF}));
    // a + b + c of each glyph: f, i and L as the font has them, the marked one as GDI answers it.
    host::ABC missing{};
    const uint16_t marked = 0xFFFF;
    ASSERT_TRUE(host::GetCharABCWidthsI(box.dc(), 0, 1, &marked, &missing));
    EXPECT_EQ(p.dx[0], 6);
    EXPECT_EQ(p.dx[1], 4);
    EXPECT_EQ(p.dx[2], 8);
    EXPECT_EQ(p.dx[3], missing.abcA + static_cast<int32_t>(missing.abcB) + missing.abcC);
    EXPECT_EQ(p.dx[4], -1);
    // Classes are not made up: they stay 0.
    EXPECT_EQ(p.classes, std::vector<char>(4, 0));

    // Without an array that needs it, nothing is filled in.
    EXPECT_FALSE(characterPlacement(p, box.dc(), text.data(), 4, layoutPlacementFlags, placeClasses));
    EXPECT_EQ(p.classes, std::vector<char>(4, 0));
    EXPECT_TRUE(p.order.empty());
}

} // namespace
} // namespace zt
