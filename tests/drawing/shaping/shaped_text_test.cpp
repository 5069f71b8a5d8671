#include "drawing/shaping/shaped_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/fallback/font_fallback_manager.h"
#include "drawing/shaping/character_placement.h"
#include "drawing/text/gdi_fonts.h"
#include "host/gdi/placement_script.h"
#include "tests/drawing/text/text_fixture.h"
#include "tests/support/test_main.h"

namespace zt {

// Found by argument lookup, beside the type.
std::ostream& operator<<(std::ostream& out, const CaretPair& p) {
    return out << "(" << p.start << ", " << p.end << ")";
}

namespace {

using test::boxFace;
using test::boxFont;
using test::fallbackFace;
using test::sansFace;

// The box font's glyphs (tests/fixtures/fonts/make_test_fonts.py). At 15 points (20 pixels per
// em) the advances are H 10, L 8, R 7, J 6, f 6, i 4, fi 9, space 5, alef 10, bet 9, gimel 7,
// acute 0; the A widths 1 but L 2, R 0, J -2, acute -2.
enum : uint16_t { notdef, space, H, L, R, J, g, f, i, fi, one, two, alef, bet, gimel, acute, boldA };

class ShapedTextTest : public ::testing::Test {
protected:
    // The process's fallback faces as the program has them: DejaVu Sans and Droid Sans Fallback of
    // the current list are the ones the test configuration holds.
    static void SetUpTestSuite() { startFontFallbackModule(13, 0); }
    static void TearDownTestSuite() { stopFontFallbackModule(); }
    void TearDown() override { host::setCharacterPlacementScript({}); }
};

Ref<ShapedText> lineOf(const String& text, int32_t direction = 0, const FontSpec& font = boxFont()) {
    Ref<ShapedText> line = ShapedText::create(font, direction);
    line->insertText(1, text, 1, static_cast<int32_t>(text.size()));
    return line;
}

std::vector<int32_t> caretXOf(ShapedText& line) {
    std::vector<int32_t> x{line.caretSpan(0).first};
    for (int32_t k = 1; k <= line.length(); ++k) x.push_back(line.caretSpan(k).second);
    return x;
}

std::vector<CaretPair> pairsOf(const ShapedText& line) {
    std::vector<CaretPair> pairs;
    for (int32_t k = 0; k < line.length(); ++k) pairs.push_back(line.caretPair(k));
    return pairs;
}

struct RunSpec {
    int32_t start, count;
    String face;
    bool operator==(const RunSpec&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RunSpec& r) {
    return out << "{" << r.start << ", " << r.count << ", " << r.face.size() << " units}";
}

std::vector<RunSpec> runsOf(const ShapedText& line) {
    std::vector<RunSpec> runs;
    for (const ShapedRun& r : line.runs()) runs.push_back({r.start, r.count, r.font.face.text()});
    return runs;
}

// Every character lies in exactly one run.
void expectRunsCoverOnce(const ShapedText& line) {
    std::vector<int> seen(static_cast<std::size_t>(line.length()), 0);
    for (const ShapedRun& r : line.runs())
        for (int32_t k = r.start; k < r.start + r.count; ++k) ++seen.at(static_cast<std::size_t>(k));
    EXPECT_EQ(seen, std::vector<int>(seen.size(), 1));
}

TEST_F(ShapedTextTest, LinesAreCutPlacedAndCaretedAsWorkedOut) {
    struct Case {
        const char* name;
        String text;
        int32_t direction;
        std::vector<RunSpec> runs;
        int32_t glyphCount;
        std::vector<uint16_t> glyphs; // empty: not checked
        std::vector<int32_t> caretX;
        std::vector<CaretPair> pairs;
        // 1-based indices whose character continues the cluster before it.
        std::vector<int32_t> continuations;
        TextWidths widths;
    };
    const Case cases[] = {
        {"empty", u"", 0, {}, 0, {}, {0}, {}, {}, {0, 0, 0, 0}},
        // Ink from H's A width (1) to J's right edge (25 - 2 + 6).
        {"latin",
         u"HLRJ",
         0,
         {{0, 4, boxFace}},
         4,
         {H, L, R, J},
         {0, 10, 18, 25, 31},
         {{0, 10}, {10, 18}, {18, 25}, {25, 31}},
         {},
         {1, 28, 2, 31}},
        // Gimel, bet, alef from the left: each caret on its character's right edge.
        {"hebrew",
         u"\u05D0\u05D1\u05D2",
         0,
         {{0, 3, boxFace}},
         3,
         {gimel, bet, alef},
         {26, 16, 7, 0},
         {{26, 16}, {16, 7}, {7, 0}},
         {},
         {1, 24, 1, 26}},
        // One glyph for f and i: both carets at its start, f collapsed onto the start of i.
        {"fi ligated",
         u"fiH",
         0,
         {{0, 3, boxFace}},
         2,
         {fi, H},
         {0, 0, 9, 19},
         {{0, 0}, {0, 9}, {9, 19}},
         {2},
         {1, 17, 1, 19}},
        // The mark's glyph follows its base's in one cluster: not a visual jump, and it widens the
        // pair rather than starting it again at x 10.
        {"base and mark",
         u"H\u0301L",
         0,
         {{0, 3, boxFace}},
         3,
         {H, acute, L},
         {0, 0, 10, 18},
         {{0, 0}, {0, 10}, {10, 18}},
         {2},
         {1, 15, 2, 18}},
        // The blank is neutral: its pair is left as it was.
        {"mixed directions",
         u"HL \u05D0\u05D1\u05D2",
         0,
         {{0, 3, boxFace}, {3, 3, boxFace}},
         6,
         {H, L, space, gimel, bet, alef},
         {0, 10, 18, 49, 39, 30, 23},
         {{0, 10}, {10, 18}, {0, 0}, {49, 39}, {39, 30}, {30, 23}},
         {},
         {1, 47, 1, 49}},
        // A right-to-left override turns Latin round: the carets go on the right edges, while
        // the pairs follow the letters' own class.
        {"right-to-left override",
         u"HL",
         4,
         {{0, 2, boxFace}},
         2,
         {L, H},
         {18, 8, 0},
         {{8, 18}, {0, 8}},
         {},
         {2, 15, 1, 18}},
        // Inside a right-to-left embedding the line reads bet, alef, blank, H, L from the left.
        // Fallback's visual groups (found without the embedding) are "HL " and the Hebrew; in the
        // embedding the blank stands left of H, a jump in the middle of "HL ", which is cut there.
        // Every run is laid out with U+202B before it.
        {"a run cut at a jump",
         u"HL \u05D0\u05D1",
         2,
         {{3, 2, boxFace}, {2, 1, boxFace}, {0, 2, boxFace}},
         5,
         {bet, alef, space, H, L},
         {24, 34, 19, 19, 9, 0},
         {{24, 34}, {34, 42}, {0, 0}, {19, 9}, {9, 0}},
         {},
         {1, 39, 2, 42}},
        // The box font lacks U+202B: it is a run of its own in DejaVu Sans, of no width, and the
        // Hebrew after it is laid out with it in front. The shaper puts the control first.
        {"the run after U+202B",
         u"HL\u202B\u05D0\u05D1",
         0,
         {{0, 2, boxFace}, {2, 1, sansFace}, {3, 2, boxFace}},
         5,
         {},
         {0, 10, 18, 37, 27, 18},
         {{0, 10}, {10, 18}, {0, 0}, {37, 27}, {27, 18}},
         {},
         {1, 35, 1, 37}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Ref<ShapedText> line = lineOf(k.text, k.direction);
        EXPECT_EQ(runsOf(*line), k.runs);
        for (const ShapedRun& r : line->runs()) EXPECT_TRUE(r.hasFont);
        expectRunsCoverOnce(*line);
        EXPECT_EQ(line->glyphCount(), k.glyphCount);
        ASSERT_EQ(line->glyphs().size(), static_cast<std::size_t>(k.glyphCount));
        if (!k.glyphs.empty()) {
            EXPECT_EQ(line->glyphs(), k.glyphs);
        }
        EXPECT_EQ(caretXOf(*line), k.caretX);
        EXPECT_EQ(pairsOf(*line), k.pairs);
        std::vector<int32_t> continuations;
        for (int32_t index = 0; index <= line->length() + 1; ++index)
            if (line->isClusterContinuation(index)) continuations.push_back(index);
        EXPECT_EQ(continuations, k.continuations);
        TextWidths w;
        line->widths(w);
        EXPECT_EQ(w.leading, k.widths.leading);
        EXPECT_EQ(w.inner, k.widths.inner);
        EXPECT_EQ(w.trailing, k.widths.trailing);
        EXPECT_EQ(w.advance, k.widths.advance);
        EXPECT_EQ(line->width(), k.widths.advance);
        EXPECT_EQ(line->charAdvance(line->length()), line->length() == 0 ? 0 : -1);
    }
}

TEST_F(ShapedTextTest, EmptyLineAnswersZeros) {
    Ref<ShapedText> line = ShapedText::create(boxFont(), 0);
    EXPECT_EQ(line->caretSpan(0), std::make_pair(0, 0));
    EXPECT_EQ(line->caretSpan(5), std::make_pair(0, 0));
    EXPECT_EQ(line->measureRange(1, 3), 0);
    EXPECT_FALSE(line->isClusterContinuation(1));
    EXPECT_EQ(line->glyphCount(), 0);
}

TEST_F(ShapedTextTest, EachCharacterTakesTheAdvanceOfItsOwnGlyph) {
    // Right to left, glyph k is another character's: alef's glyph is the last one.
    Ref<ShapedText> hebrew = lineOf(u"\u05D0\u05D1\u05D2");
    EXPECT_EQ(hebrew->charAdvance(0), 10);
    EXPECT_EQ(hebrew->charAdvance(1), 9);
    EXPECT_EQ(hebrew->charAdvance(2), 7);
    EXPECT_EQ(hebrew->charGlyph(0), 2);
    // A ligature's characters both take its advance; H's glyph is the second.
    Ref<ShapedText> ligated = lineOf(u"fiH");
    EXPECT_EQ(ligated->charAdvance(0), 9);
    EXPECT_EQ(ligated->charAdvance(1), 9);
    EXPECT_EQ(ligated->charAdvance(2), 10);
}

// Answers the placement of U+202B, alef, bet with the control's glyph last in visual order, as a
// shaper may put it, and fails every other placement.
host::DWORD prefixLast(host::HDC, const char16_t* text, int32_t count, host::GCP_RESULTSW* r, host::DWORD flags) {
    if (flags != layoutPlacementFlags ||
        std::u16string_view(text, static_cast<std::size_t>(count)) != u"\u202B\u05D0\u05D1")
        return 0;
    const host::UINT order[] = {2, 1, 0};
    const int32_t dx[] = {9, 10, 0};
    const char classes[] = {2, 2, 3};
    const char16_t glyphs[] = {bet, alef, space};
    for (int k = 0; k < 3; ++k) {
        if (r->lpOrder) r->lpOrder[k] = order[k];
        if (r->lpDx) r->lpDx[k] = dx[k];
        if (r->lpClass) r->lpClass[k] = classes[k];
        if (r->lpGlyphs) r->lpGlyphs[k] = glyphs[k];
    }
    r->nGlyphs = 3;
    return 19;
}

TEST_F(ShapedTextTest, TheDirectionPrefixLosesNoGlyphWhereverItLands) {
    // One run in an embedding: first as the shaper places the prefix (first), then last.
    for (const bool scripted : {false, true}) {
        SCOPED_TRACE(scripted ? "prefix last" : "prefix first");
        if (scripted) host::setCharacterPlacementScript(prefixLast);
        Ref<ShapedText> line = lineOf(u"\u05D0\u05D1", 2);
        ASSERT_EQ(line->runs().size(), 1u);
        EXPECT_EQ(line->glyphs(), (std::vector<uint16_t>{bet, alef}));
        EXPECT_EQ(caretXOf(*line), (std::vector<int32_t>{19, 9, 0}));
        EXPECT_EQ(line->charGlyph(0), 1);
        EXPECT_EQ(line->charGlyph(1), 0);
        EXPECT_EQ(line->charAdvance(0), 10);
        EXPECT_EQ(line->width(), 19);
    }
    // The same after a run that ends in U+202B. The other placements fail, so H and L take their
    // ABC advances and the control its own.
    host::setCharacterPlacementScript(prefixLast);
    Ref<ShapedText> line = lineOf(u"HL\u202B\u05D0\u05D1");
    ASSERT_EQ(runsOf(*line), (std::vector<RunSpec>{{0, 2, boxFace}, {2, 1, sansFace}, {3, 2, boxFace}}));
    const int32_t pen = 18 + line->runs()[1].width;
    EXPECT_EQ(line->glyphCount(), 5);
    EXPECT_EQ(line->glyphs()[3], bet);
    EXPECT_EQ(line->glyphs()[4], alef);
    EXPECT_EQ(caretXOf(*line), (std::vector<int32_t>{0, 10, 18, pen + 19, pen + 9, pen}));
    EXPECT_EQ(line->width(), pen + 19);
}

TEST_F(ShapedTextTest, FailedPlacementLaysOutInLogicalOrderWithAbcAdvances) {
    host::setCharacterPlacementScript(
        [](host::HDC, const char16_t*, int32_t, host::GCP_RESULTSW*, host::DWORD) { return host::DWORD{0}; });
    // No ligature: f, i and H each their own glyph, advanced by a + b + c.
    Ref<ShapedText> latin = lineOf(u"fiH");
    EXPECT_EQ(latin->glyphs(), (std::vector<uint16_t>{f, i, H}));
    EXPECT_EQ(caretXOf(*latin), (std::vector<int32_t>{0, 6, 10, 20}));
    EXPECT_FALSE(latin->isClusterContinuation(2));
    EXPECT_EQ(latin->charAdvance(0), 6);
    EXPECT_EQ(latin->width(), 20);
    // Right-to-left letters stay in logical order, their carets still rising.
    Ref<ShapedText> hebrew = lineOf(u"\u05D0\u05D1");
    EXPECT_EQ(hebrew->glyphs(), (std::vector<uint16_t>{alef, bet}));
    EXPECT_EQ(caretXOf(*hebrew), (std::vector<int32_t>{0, 10, 19}));
}

TEST_F(ShapedTextTest, AnUncoveredRunIsDrawnInTheBuiltInFaceAsReplacementCharacters) {
    // A private-use character beyond the plane that no face covers, between two covered ones.
    Ref<ShapedText> line = lineOf(u"H\xDBFF\xDFFDL");
    ASSERT_EQ(line->runs().size(), 3u);
    const ShapedRun& uncovered = line->runs()[1];
    EXPECT_EQ(uncovered.start, 1);
    EXPECT_EQ(uncovered.count, 2);
    EXPECT_FALSE(uncovered.hasFont);
    EXPECT_EQ(uncovered.font.face.text(), String(uncoveredRunFace));
    EXPECT_EQ(uncovered.font.size, test::boxPoints);

    // One replacement character per code unit, measured in that face.
    ScreenFont builtIn(uncovered.font);
    uint16_t replacement = 0;
    host::GetGlyphIndicesW(builtIn.dc(), &uncoveredRunCharacter, 1, &replacement, 0);
    ASSERT_NE(replacement, 0);
    host::SIZE one{};
    ASSERT_TRUE(host::GetTextExtentPoint32W(builtIn.dc(), &uncoveredRunCharacter, 1, &one));
    EXPECT_EQ(line->glyphs(), (std::vector<uint16_t>{H, replacement, replacement, L}));
    EXPECT_EQ(uncovered.width, 2 * one.cx);
    EXPECT_EQ(caretXOf(*line), (std::vector<int32_t>{0, 10, 10 + one.cx, 10 + 2 * one.cx, 18 + 2 * one.cx}));
    EXPECT_EQ(line->measureRange(2, 2), 2 * one.cx);

    GlyphInfo info;
    line->glyphInfo(1, info);
    EXPECT_EQ(info.glyph, replacement);
    EXPECT_EQ(info.x, 10);
    EXPECT_EQ(info.fontText, String(uncoveredRunFace) + u":");
    EXPECT_EQ(info.advance, one.cx);
}

TEST_F(ShapedTextTest, GlyphInfoReportsEachGlyphsFontAndPosition) {
    Ref<ShapedText> line = lineOf(u"HL\u4E2D");
    ASSERT_EQ(runsOf(*line), (std::vector<RunSpec>{{0, 2, boxFace}, {2, 1, fallbackFace}}));
    GlyphInfo info;
    line->glyphInfo(1, info);
    EXPECT_EQ(info.fontText, u"Zt Box:");
    EXPECT_EQ(info.glyph, L);
    EXPECT_EQ(info.size, test::boxPoints);
    EXPECT_EQ(info.x, 10);
    EXPECT_EQ(info.a, 2);
    EXPECT_EQ(info.b, 4);
    EXPECT_EQ(info.c, 2);
    EXPECT_EQ(info.advance, 8);
    EXPECT_EQ(info.ascent, 18);
    EXPECT_EQ(info.descent, 6);
    EXPECT_EQ(info.height, 24);

    // The first glyph of the second run: after the first run's width, in the fallback face at its
    // fitted size.
    const ShapedRun& second = line->runs()[1];
    line->glyphInfo(2, info);
    EXPECT_EQ(info.x, line->runs()[0].width);
    EXPECT_EQ(info.fontText, String(fallbackFace) + u":");
    EXPECT_EQ(info.size, second.font.size);
    EXPECT_NE(info.size, test::boxPoints);
    EXPECT_EQ(info.glyph, line->glyphs()[2]);
    EXPECT_EQ(info.advance, info.a + info.b + info.c);
    EXPECT_EQ(info.advance, second.width);
    EXPECT_EQ(info.height, info.ascent + info.descent);

    // Right to left: the glyphs from the left, each after the advances before it.
    Ref<ShapedText> hebrew = lineOf(u"\u05D0\u05D1\u05D2");
    hebrew->glyphInfo(2, info);
    EXPECT_EQ(info.glyph, alef);
    EXPECT_EQ(info.x, 16);
    EXPECT_EQ(info.advance, 10);
    // The style is part of the font text.
    lineOf(u"H", 0, boxFont(fontBold | fontItalic))->glyphInfo(0, info);
    EXPECT_EQ(info.fontText, u"Zt Box:bold, italic");

    EXPECT_ASSERTION(line->glyphInfo(3, info), "glyph 3");
    EXPECT_ASSERTION(line->glyphInfo(-1, info), "glyph -1");
}

TEST_F(ShapedTextTest, MeasureRangeSumsEachRunsShareInItsFont) {
    Ref<ShapedText> line = lineOf(u"HL\u4E2D");
    const int32_t cjk = line->runs()[1].width;
    EXPECT_EQ(line->measureRange(1, 1), 10);
    EXPECT_EQ(line->measureRange(2, 2), 8 + cjk);
    EXPECT_EQ(line->measureRange(1, 3), 18 + cjk);
    EXPECT_EQ(line->measureRange(3, 1), cjk);
    EXPECT_EQ(line->measureRange(0, 1), 10);
    EXPECT_EQ(line->measureRange(1, 99), 18 + cjk);
    EXPECT_EQ(line->measureRange(2, 0), 0);
    // Runs in visual order: the right-to-left run's share is measured in logical order.
    Ref<ShapedText> mixed = lineOf(u"HL \u05D0\u05D1\u05D2");
    EXPECT_EQ(mixed->measureRange(3, 2), 5 + 10);
    EXPECT_EQ(mixed->measureRange(4, 3), 26);
    Ref<ShapedText> embedded = lineOf(u"HL \u05D0\u05D1", 2);
    EXPECT_EQ(embedded->measureRange(1, 5), 42);
    EXPECT_EQ(embedded->measureRange(2, 3), 8 + 5 + 10);
}

struct DcCounter {
    int acquired = 0;
    int released = 0;
    static host::HDC acquire(void* context) {
        ++static_cast<DcCounter*>(context)->acquired;
        return host::GetDC(0);
    }
    static void release(void* context, host::HDC dc) {
        ++static_cast<DcCounter*>(context)->released;
        host::ReleaseDC(0, dc);
    }
};

void refuseNothing(void*, const String&, int32_t, int32_t, const FontSpec&, bool, bool&) {}

TEST_F(ShapedTextTest, SubRunKeepsFontDirectionAndContextSource) {
    DcCounter counter;
    Ref<ShapedText> line = ShapedText::create(boxFont(fontItalic), 2);
    line->setDcSource(DcCounter::acquire, &counter, DcCounter::release, &counter);
    line->setRunFilter(refuseNothing, nullptr);
    line->insertText(1, u"HL\u4E2D", 1, 3);
    EXPECT_GT(counter.acquired, 0);
    EXPECT_EQ(counter.acquired, counter.released);
    const int before = counter.acquired;

    Ref<MeasuredText> sub = line->subRun(2, 2);
    auto* piece = dynamic_cast<ShapedText*>(sub.get());
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->text(), u"L\u4E2D");
    EXPECT_EQ(piece->direction(), 2);
    EXPECT_TRUE(sameFontFace(piece->font(), line->font()));
    EXPECT_EQ(piece->runFilter(), nullptr);
    EXPECT_GT(counter.acquired, before);
    EXPECT_EQ(counter.acquired, counter.released);
    EXPECT_EQ(dynamic_cast<ShapedText*>(line->subRun(-4, 1).get())->text(), u"H");
}

TEST_F(ShapedTextTest, InsertTextClampsItsArguments) {
    struct Case {
        const char* name;
        String before;
        int32_t position;
        String source;
        int32_t start, count;
        String after;
    };
    const Case cases[] = {
        {"start 0 is 1", u"", 1, u"HLRJ", 0, 2, u"HL"},
        {"negative start is 1", u"", 1, u"HLRJ", -5, 1, u"H"},
        {"count cut to the source", u"", 1, u"HLRJ", 3, 10, u"RJ"},
        {"start past the source is its last character", u"", 1, u"HLRJ", 9, 10, u"J"},
        {"negative count inserts nothing", u"HL", 1, u"RJ", 1, -1, u"HL"},
        {"empty source", u"HL", 2, u"", 1, 3, u"HL"},
        {"position below 1 is 1", u"HL", 0, u"R", 1, 1, u"RHL"},
        {"inside", u"HL", 2, u"R", 1, 1, u"HRL"},
        {"position past the end appends", u"HL", 99, u"J", 1, 1, u"HLJ"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Ref<ShapedText> line = lineOf(k.before);
        line->insertText(k.position, k.source, k.start, k.count);
        EXPECT_EQ(line->text(), k.after);
        EXPECT_EQ(line->length(), static_cast<int32_t>(k.after.size()));
        // Laid out again: the runs cover the new text.
        expectRunsCoverOnce(*line);
        EXPECT_EQ(caretXOf(*line).size(), k.after.size() + 1);
    }
    // The line's own text as the source.
    Ref<ShapedText> line = lineOf(u"HL");
    line->insertText(3, line->text(), 1, 2);
    EXPECT_EQ(line->text(), u"HLHL");
    EXPECT_EQ(line->width(), 36);
}

TEST_F(ShapedTextTest, TooSmallSizesTakeTheDefault) {
    for (const float size : {0.0f, -3.0f}) {
        EXPECT_EQ(ShapedText::create(test::fontOf(boxFace, size), 0)->font().size, shapedTextDefaultSize);
    }
    EXPECT_TRUE(std::isnan(ShapedText::create(test::fontOf(boxFace, std::nanf("")), 0)->font().size));
    EXPECT_EQ(ShapedText::create(boxFont(), 0)->font().size, test::boxPoints);
}

// Refuses runs in the box font.
void refuseBox(void*, const String&, int32_t, int32_t, const FontSpec& font, bool, bool& accepted) {
    if (font.face.text() == boxFace) accepted = false;
}

TEST_F(ShapedTextTest, TheRunFilterSendsARunToTheNextFace) {
    Ref<ShapedText> line = ShapedText::create(boxFont(), 0);
    line->setRunFilter(refuseBox, nullptr);
    line->insertText(1, u"HL", 1, 2);
    ASSERT_EQ(line->runs().size(), 1u);
    EXPECT_EQ(line->runs()[0].font.face.text(), sansFace);
    EXPECT_TRUE(line->runs()[0].hasFont);
}

TEST_F(ShapedTextTest, EmbeddingAfterTakesTheLastControl) {
    struct Case {
        String text;
        int32_t incoming, expected;
    };
    const Case cases[] = {
        {u"HL", 3, 3},     {u"\u202AH", 0, 1},      {u"H\u202B", 0, 2},
        {u"\u202D", 4, 3}, {u"\u202B\u202E", 0, 4}, {u"\u202E\u202C", 0, 4}, // the pop leaves the override
    };
    for (const Case& k : cases) {
        ShapedRun run;
        run.count = static_cast<int32_t>(k.text.size());
        EXPECT_EQ(embeddingAfter(k.text, run, k.incoming), k.expected);
    }
}

TEST_F(ShapedTextTest, ExtentsUnderlineAndPaintBoundsOfTheLineFont) {
    Ref<ShapedText> line = lineOf(u"HLRJ");
    FontExtents extents;
    line->fontExtents(extents);
    EXPECT_EQ(extents.ascent, 18);
    EXPECT_EQ(extents.descent, 6);
    EXPECT_EQ(extents.height, 24);
    EXPECT_EQ(line->underlinePosition(), -6);
    EXPECT_EQ(line->underlineThickness(), 2);
    // Transparent: the ink (1..29 from the pen) and the one pixel measured text always adds; the
    // version class adds none.
    Rect bounds;
    line->paintBounds(bounds, {100, 50});
    EXPECT_EQ(bounds.left, 101);
    EXPECT_EQ(bounds.top, 50);
    EXPECT_EQ(bounds.right, 130);
    EXPECT_EQ(bounds.bottom, 74);
}

TEST_F(ShapedTextTest, TwoThreadsLayOutLinesAtOnce) {
    const String texts[] = {u"HL \u05D0\u05D1\u05D2", u"HL\u4E2D\u6587", u"fiH\u202B\u05D0", u"H\xDBFF\xDFFDL"};
    std::vector<std::vector<int32_t>> expected;
    for (const String& text : texts) expected.push_back(caretXOf(*lineOf(text)));
    std::vector<int> mismatches(2, 0);
    auto work = [&](int id) {
        for (int round = 0; round < 20; ++round)
            for (std::size_t t = 0; t < std::size(texts); ++t)
                if (caretXOf(*lineOf(texts[t])) != expected[t]) ++mismatches[static_cast<std::size_t>(id)];
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(mismatches, std::vector<int>(2, 0));
}

} // namespace
} // namespace zt
