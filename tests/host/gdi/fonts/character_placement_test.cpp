#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "host/gdi/fonts.h"
#include "host/gdi/placement_script.h"
#include "tests/host/gdi/fonts/font_fixture.h"

namespace host {
namespace {

using zt::test::boxFace;
using zt::test::sansFace;

// The flags the shaped-text layout passes, and the same for plain text: no ligatures.
constexpr DWORD layoutFlags = GCP_CLASSIN | GCP_DIACRITIC | GCP_LIGATE | GCP_GLYPHSHAPE | GCP_REORDER;
constexpr DWORD plainFlags = GCP_DIACRITIC | GCP_GLYPHSHAPE | GCP_REORDER;

// The box font's glyphs (make_test_fonts.py).
enum : char16_t { notdef, space, H, L, R, J, g, f, i, fi, one, two, alef, bet, gimel, acute, boldA };

// Arrays of exactly the sizes the call is given, filled with values no answer has, so that the
// sanitizer sees a write past them and a test sees any write into them.
struct Placement {
    std::vector<UINT> order;
    std::vector<int32_t> dx;
    std::vector<char> classes;
    std::vector<char16_t> glyphs;
    GCP_RESULTSW results{};
    DWORD answer = 0;

    Placement(HDC dc, std::u16string_view text, DWORD flags, UINT capacity)
        : order(text.size(), 0xEEEE)
        , dx(capacity, -77)
        , classes(capacity, 99)
        , glyphs(capacity, 0xEEEE) {
        results.lStructSize = sizeof results;
        results.lpOrder = order.data();
        results.lpDx = dx.data();
        results.lpClass = classes.data();
        results.lpGlyphs = glyphs.data();
        results.nGlyphs = capacity;
        if (flags & GCP_CLASSIN) std::fill(classes.begin(), classes.end(), 0);
        answer = GetCharacterPlacementW(dc, text.data(), static_cast<int32_t>(text.size()), 0, &results, flags);
    }
    int32_t width() const { return std::accumulate(dx.begin(), dx.begin() + results.nGlyphs, 0); }
};

std::vector<char16_t> nominalGlyphs(HDC dc, std::u16string_view text) {
    std::vector<WORD> indices(text.size());
    GetGlyphIndicesW(dc, text.data(), static_cast<int32_t>(text.size()), indices.data(), 0);
    return {indices.begin(), indices.end()};
}

TEST(CharacterPlacement, OrderGlyphsClassesAndAdvances) {
    struct Case {
        const char* name;
        std::u16string text;
        DWORD flags;
        const char16_t* face;
        std::vector<UINT> order;
        UINT glyphCount;
        std::vector<char> classes;
        int32_t width;
        std::vector<char16_t> glyphs; // empty: not checked
        // False where the extent differs: ligatures, and faces linked for what the font lacks.
        bool sameAsExtent = true;
    };
    const std::vector<Case> cases = {
        {"latin", u"HLRJ", layoutFlags, boxFace, {0, 1, 2, 3}, 4, {1, 1, 1, 1}, 31, {H, L, R, J}},
        // Right to left: gimel, bet, alef from the left.
        {"hebrew", u"\u05D0\u05D1\u05D2", layoutFlags, boxFace, {2, 1, 0}, 3, {2, 2, 2}, 26, {gimel, bet, alef}},
        // The number keeps its order inside the right-to-left run; the blanks stay with it.
        {"hebrew with digits and blanks",
         u"\u05D0 12 \u05D1",
         layoutFlags,
         boxFace,
         {5, 4, 2, 3, 1, 0},
         6,
         {2, 3, 5, 5, 3, 2},
         45,
         {bet, space, one, two, space, alef}},
        // The embedding's control has a glyph of its own, first and of no width.
        {"latin inside RLE", u"\u202BHL", layoutFlags, boxFace, {0, 1, 2}, 3, {3, 1, 1}, 18, {space, H, L}},
        // The override turns the letters round; their classes are their own.
        {"latin inside RLO", u"\u202EHL", layoutFlags, boxFace, {0, 2, 1}, 3, {3, 1, 1}, 18, {space, L, H}},
        {"fi ligated", u"fiH", layoutFlags, boxFace, {0, 0, 1}, 2, {1, 1}, 19, {fi, H}, false},
        {"fi not ligated", u"fiH", plainFlags, boxFace, {0, 1, 2}, 3, {1, 1, 1}, 20, {f, i, H}},
        // Marks stay in their base's cluster and take its class.
        {"two marks", u"H\u0301\u0301L", plainFlags, boxFace, {0, 0, 0, 3}, 4, {1, 1, 1, 1}, 18, {H, acute, acute, L}},
        {"two marks as characters",
         u"H\u0301\u0301L",
         plainFlags & ~GCP_DIACRITIC,
         boxFace,
         {0, 1, 2, 3},
         4,
         {1, 3, 3, 1},
         18,
         {H, acute, acute, L}},
        // Both halves of a surrogate pair point at its glyph.
        {"beyond the plane", u"H\U0001D400", layoutFlags, boxFace, {0, 1, 1}, 2, {1, 1}, 19, {H, boldA}},
        // The selected font alone: what it lacks is glyph 0, the missing glyph's advance.
        {"missing", u"HxL", layoutFlags, boxFace, {0, 1, 2}, 3, {1, 1, 1}, 26, {H, notdef, L}, false},
        {"unassigned", u"H\u0378", layoutFlags, boxFace, {0, 1}, 2, {1, 1}, 18, {H, notdef}},
        {"arabic", u"\u0628\u064A\u062A", layoutFlags, sansFace, {2, 1, 0}, 3, {2, 2, 2}, -1, {}},
    };
    ScreenContext screen;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SelectedFont font(screen.dc, logFont(k.face, boxEm));
        Placement p(screen.dc, k.text, k.flags, static_cast<UINT>(k.text.size()));
        ASSERT_NE(p.answer, 0u);
        EXPECT_EQ(p.order, k.order);
        ASSERT_EQ(p.results.nGlyphs, k.glyphCount);
        EXPECT_EQ(std::vector<char>(p.classes.begin(), p.classes.begin() + k.glyphCount), k.classes);
        if (!k.glyphs.empty()) {
            EXPECT_EQ(std::vector<char16_t>(p.glyphs.begin(), p.glyphs.begin() + k.glyphCount), k.glyphs);
        }
        if (k.width >= 0) {
            EXPECT_EQ(p.width(), k.width);
        }
        EXPECT_EQ(LOWORD(p.answer), p.width());
        EXPECT_EQ(HIWORD(p.answer), 24);
        EXPECT_EQ(p.results.nMaxFit, static_cast<int32_t>(k.text.size()));
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(screen.dc, k.text.data(), static_cast<int32_t>(k.text.size()), &extent));
        EXPECT_EQ(extent.cx == p.width(), k.sameAsExtent);
    }
}

TEST(CharacterPlacement, ArabicLettersJoin) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(sansFace, boxEm));
    const std::u16string text = u"\u0628\u064A\u062A"; // beh, yeh, teh: initial, medial, final forms
    Placement p(screen.dc, text, layoutFlags, 3);
    ASSERT_NE(p.answer, 0u);
    const std::vector<char16_t> nominal = nominalGlyphs(screen.dc, text);
    // Drawn from the right: the glyph of each letter differs from its isolated form.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NE(p.glyphs[p.order[k]], nominal[k]) << k;
        EXPECT_NE(p.glyphs[p.order[k]], 0);
    }
    // Without reordering the letters stay in logical order.
    Placement logical(screen.dc, text, GCP_GLYPHSHAPE | GCP_DIACRITIC, 3);
    EXPECT_EQ(logical.order, (std::vector<UINT>{0, 1, 2}));
}

TEST(CharacterPlacement, RightToLeftLettersOfEveryBlockTurnRound) {
    // Text with no character that can open a level skips the bidirectional algorithm: each
    // block of right-to-left letters must still reach it. Two of them between H and L, with no
    // preset classes (which always take the algorithm).
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    for (char32_t c :
         {U'\u05D0', U'\u0627', U'\u07CA', U'\u0800', U'\u08A0', U'\uFB1D', U'\uFB50', U'\uFDF2', U'\uFE70', U'\uFEFC',
          U'\U00010800', U'\U00010D00', U'\U0001E800', U'\U0001E900', U'\U0001EE00'}) {
        SCOPED_TRACE(static_cast<uint32_t>(c));
        const std::u32string wide = {U'H', c, c, U'L'};
        std::u16string text;
        for (char32_t w : wide)
            if (w > 0xFFFF)
                text += {static_cast<char16_t>(0xD7C0 + (w >> 10)), static_cast<char16_t>(0xDC00 | (w & 0x3FF))};
            else
                text += static_cast<char16_t>(w);
        Placement p(screen.dc, text, plainFlags, static_cast<UINT>(text.size()));
        ASSERT_NE(p.answer, 0u);
        // Each letter's first code unit points at its glyph: the second letter's comes first.
        const std::size_t second = text.size() == 4 ? 2 : 3;
        EXPECT_EQ(p.order[0], 0u);
        EXPECT_EQ(p.order[1], 2u);
        EXPECT_EQ(p.order[second], 1u);
        EXPECT_EQ(p.order[text.size() - 1], 3u);
    }
}

TEST(CharacterPlacement, TooLittleRoomFailsAndWritesNothing) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    Placement p(screen.dc, u"HLRJ", plainFlags, 3);
    EXPECT_EQ(p.answer, 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(p.order, std::vector<UINT>(4, 0xEEEE));
    EXPECT_EQ(p.dx, std::vector<int32_t>(3, -77));
    EXPECT_EQ(p.classes, std::vector<char>(3, 99));
    EXPECT_EQ(p.glyphs, std::vector<char16_t>(3, 0xEEEE));
    EXPECT_EQ(p.results.nGlyphs, 3u);
    // A ligature needs fewer glyphs than characters: room for the glyphs is enough.
    Placement ligated(screen.dc, u"fiH", layoutFlags, 2);
    EXPECT_NE(ligated.answer, 0u);
    EXPECT_EQ(ligated.results.nGlyphs, 2u);
}

TEST(CharacterPlacement, EveryBidiControlHasAGlyphOfNoWidth) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    const std::u16string text = u"\u200EH\u200F\u2066L\u2069\u202A\u202C\u202D\u202C";
    // The marks have the classes of their directions, the other controls are neutral.
    const std::vector<char> classes = {1, 1, 2, 3, 1, 3, 3, 3, 3, 3};
    Placement p(screen.dc, text, layoutFlags, static_cast<UINT>(text.size()));
    ASSERT_NE(p.answer, 0u);
    ASSERT_EQ(p.results.nGlyphs, text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        EXPECT_EQ(p.classes[p.order[k]], classes[k]) << k;
        if (text[k] != u'H' && text[k] != u'L') {
            EXPECT_EQ(p.dx[p.order[k]], 0) << k;
        }
    }
    EXPECT_EQ(p.width(), 18);
}

TEST(CharacterPlacement, PresetClassesDecideTheDirection) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    // H and L given as right to left; J left to its own class.
    std::vector<char> classes = {2, 2, 0};
    GCP_RESULTSW r{};
    std::vector<UINT> order(3);
    std::vector<char16_t> glyphs(3);
    r.lStructSize = sizeof r;
    r.lpOrder = order.data();
    r.lpClass = classes.data();
    r.lpGlyphs = glyphs.data();
    r.nGlyphs = 3;
    ASSERT_NE(GetCharacterPlacementW(screen.dc, u"HLJ", 3, 0, &r, layoutFlags), 0u);
    EXPECT_EQ(glyphs, (std::vector<char16_t>{L, H, J}));
    EXPECT_EQ(order, (std::vector<UINT>{1, 0, 2}));
    EXPECT_EQ(classes, (std::vector<char>{2, 2, 1}));
}

TEST(CharacterPlacement, CaretsOutputStringAndMissingArrays) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    // H 0..10, the ligature fi 10..19 shared by its two characters, then alef drawn from the
    // right edge of its cell 19..29.
    const std::u16string text = u"Hfi\u05D0";
    std::vector<int32_t> carets(text.size());
    std::vector<char16_t> out(text.size());
    GCP_RESULTSW r{};
    r.lStructSize = sizeof r;
    r.lpCaretPos = carets.data();
    r.lpOutString = out.data();
    r.nGlyphs = 4;
    const DWORD answer = GetCharacterPlacementW(screen.dc, text.data(), 4, 0, &r, layoutFlags);
    EXPECT_EQ(LOWORD(answer), 29);
    EXPECT_EQ(r.nGlyphs, 3u);
    EXPECT_EQ(carets, (std::vector<int32_t>{0, 10, 14, 29}));
    EXPECT_EQ(std::u16string(out.begin(), out.end()), text);
    const std::u16string hebrew = u"\u05D0\u05D1";
    std::vector<char16_t> reversed(2);
    r.lpCaretPos = nullptr;
    r.lpOutString = reversed.data();
    ASSERT_NE(GetCharacterPlacementW(screen.dc, hebrew.data(), 2, 0, &r, layoutFlags), 0u);
    EXPECT_EQ(std::u16string(reversed.begin(), reversed.end()), u"\u05D1\u05D0");
    // Without a results record only the extent is answered.
    EXPECT_EQ(GetCharacterPlacementW(screen.dc, u"HL", 2, 0, nullptr, layoutFlags), 18u | 24u << 16);
}

TEST(CharacterPlacement, RefusesWhatItCannotDo) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    GCP_RESULTSW r{};
    r.lStructSize = sizeof r;
    EXPECT_EQ(GetCharacterPlacementW(screen.dc, u"H", 1, 0, &r, GCP_USEKERNING), 0u);
    EXPECT_EQ(GetCharacterPlacementW(screen.dc, u"H", 1, 100, &r, GCP_MAXEXTENT), 0u);
    EXPECT_EQ(GetCharacterPlacementW(screen.dc, u"H", -1, 0, &r, 0), 0u);
    EXPECT_EQ(GetCharacterPlacementW(screen.dc, nullptr, 1, 0, &r, 0), 0u);
    EXPECT_EQ(GetCharacterPlacementW(0x1234, u"H", 1, 0, &r, 0), 0u);
    r.lStructSize = 60;
    EXPECT_EQ(GetCharacterPlacementW(screen.dc, u"H", 1, 0, &r, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CharacterPlacement, TheTestSwitchFailsOrAnswersForTheLayout) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    setCharacterPlacementScript([](HDC, const char16_t*, int32_t, GCP_RESULTSW*, DWORD) -> DWORD { return 0; });
    Placement failed(screen.dc, u"HL", layoutFlags, 2);
    EXPECT_EQ(failed.answer, 0u);
    EXPECT_EQ(failed.glyphs, std::vector<char16_t>(2, 0xEEEE));
    setCharacterPlacementScript([](HDC, const char16_t*, int32_t count, GCP_RESULTSW* r, DWORD flags) -> DWORD {
        EXPECT_EQ(flags, layoutFlags);
        for (int32_t k = 0; k < count; ++k) r->lpOrder[k] = static_cast<UINT>(count - 1 - k);
        r->nGlyphs = static_cast<UINT>(count);
        return 42;
    });
    Placement scripted(screen.dc, u"HL", layoutFlags, 2);
    EXPECT_EQ(scripted.answer, 42u);
    EXPECT_EQ(scripted.order, (std::vector<UINT>{1, 0}));
    setCharacterPlacementScript(nullptr);
    Placement real(screen.dc, u"HL", layoutFlags, 2);
    EXPECT_EQ(real.answer, 18u | 24u << 16);
}

TEST(GlyphIndices, TheSelectedFontsGlyphsOrMarks) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    // x is missing; so are both halves of a surrogate pair, and the default character.
    const std::u16string text = u"HxL\U0001D400\x1F";
    std::vector<WORD> glyphs(text.size());
    EXPECT_EQ(GetGlyphIndicesW(screen.dc, text.data(), 6, glyphs.data(), 0), 6u);
    EXPECT_EQ(glyphs, (std::vector<WORD>{H, 0, L, 0, 0, 0}));
    EXPECT_EQ(GetGlyphIndicesW(screen.dc, text.data(), 6, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS), 6u);
    EXPECT_EQ(glyphs, (std::vector<WORD>{H, 0xFFFF, L, 0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(GetGlyphIndicesW(screen.dc, text.data(), 6, glyphs.data(), 2), static_cast<DWORD>(GDI_ERROR));
    EXPECT_EQ(GetGlyphIndicesW(screen.dc, text.data(), 1, nullptr, 0), static_cast<DWORD>(GDI_ERROR));
}

TEST(GlyphAbcWidths, ByIndexRoundedAsByCharacter) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    const WORD glyphs[] = {J, R, acute};
    ABC abc[3];
    ASSERT_TRUE(GetCharABCWidthsI(screen.dc, 0, 3, glyphs, abc));
    EXPECT_EQ((std::vector<int32_t>{abc[0].abcA, int32_t(abc[0].abcB), abc[0].abcC}), (std::vector<int32_t>{-2, 6, 2}));
    EXPECT_EQ((std::vector<int32_t>{abc[1].abcA, int32_t(abc[1].abcB), abc[1].abcC}),
              (std::vector<int32_t>{0, 10, -3}));
    EXPECT_EQ((std::vector<int32_t>{abc[2].abcA, int32_t(abc[2].abcB), abc[2].abcC}), (std::vector<int32_t>{-2, 1, 1}));
    // Consecutive glyphs from the first: H then L, as their characters give.
    ASSERT_TRUE(GetCharABCWidthsI(screen.dc, H, 2, nullptr, abc));
    ABC byChar[2];
    ASSERT_TRUE(GetCharABCWidthsW(screen.dc, u'H', u'H', &byChar[0]));
    ASSERT_TRUE(GetCharABCWidthsW(screen.dc, u'L', u'L', &byChar[1]));
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(abc[k].abcA, byChar[k].abcA);
        EXPECT_EQ(abc[k].abcB, byChar[k].abcB);
        EXPECT_EQ(abc[k].abcC, byChar[k].abcC);
    }
    EXPECT_FALSE(GetCharABCWidthsI(screen.dc, 0, 1, glyphs, nullptr));
}

} // namespace
} // namespace host
