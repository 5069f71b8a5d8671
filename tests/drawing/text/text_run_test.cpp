/*
 * Tests TextRun against a counting text service put in place of the real one. The service returns
 * simple fixed measures and counts queries and renderings, so each test can tell a cached answer
 * from a fresh one. The run's font can be changed in place, and the next piece is looked up by the
 * colours it then holds. The last tests cover the free functions that forward to the current
 * service, or fall back when there is none.
 */
#include "drawing/text/text_run.h"

#include <gtest/gtest.h>

#include <utility>

#include "drawing/drawing_constants.h"
#include "tests/drawing/text/counting_text_service.h"
#include "tests/drawing/text/text_fixture.h"

namespace zt {
namespace {

using test::CountingTextService;
using test::ScopedTextService;

class TextRunTest : public ::testing::Test {
protected:
    // Must be declared before scope: members are destroyed in reverse order, so the scope ends
    // while this reference still keeps the service alive.
    Ref<CountingTextService> service = CountingTextService::create();
    ScopedTextService scope{service.get()};
};

TEST_F(TextRunTest, MadeOverACopyOfTheSubstring) {
    // The count of 50 is cut to the five characters left from position 7.
    Ref<TextRun> run = TextRun::create(u"Hello world", 7, 50, test::boxFont(), 2);
    EXPECT_EQ(run->text(), u"world");
    EXPECT_EQ(run->length(), 5);
    EXPECT_EQ(run->direction(), 2);
    Ref<MeasuredText> part = run->subRun(2, 3);
    auto* sub = dynamic_cast<TextRun*>(part.get());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->text(), u"orl");
    EXPECT_EQ(sub->direction(), 2);
    EXPECT_TRUE(sameFontFace(sub->font(), run->font()));
    EXPECT_EQ(TextRun::create(u"abc", -3, 2, test::boxFont(), 0)->text(), u"ab");
}

TEST_F(TextRunTest, ExtentsWidthsAndUnderlinesAreMeasuredOnce) {
    Ref<TextRun> run = TextRun::create(u"abcd", 1, 4, test::boxFont(), 0);
    for (int i = 0; i < 3; ++i) {
        FontExtents extents;
        run->fontExtents(extents);
        EXPECT_EQ(extents.height, 12);
        TextWidths w;
        run->widths(w);
        EXPECT_EQ(w.advance, 20);
        EXPECT_EQ(w.leading, -1);
        EXPECT_EQ(w.inner, 21);
        EXPECT_EQ(run->underlinePosition(), -2);
        EXPECT_EQ(run->underlineThickness(), 1);
    }
    EXPECT_EQ(service->extentQueries, 1);
    // Three rounds share one measurement. The four characters are 5 wide each, giving the advance
    // of 20, and the leading overhang of -1 makes inner 21.
    EXPECT_EQ(service->measures, 1);
    EXPECT_EQ(service->outlineQueries, 1);
    // Ranges are measured on every call (the measured text's caches sit above this).
    run->measureRange(1, 2);
    run->measureRange(1, 2);
    // One measurement for the widths and two for the identical ranges.
    EXPECT_EQ(service->measures, 3);
    EXPECT_FALSE(run->isClusterContinuation(2));
}

TEST_F(TextRunTest, CaretSpansClampTheirIndex) {
    // Index n from 1 spans 5(n - 1) to 5n. Index 0 and below give the empty span before the text,
    // and 99 is clamped to 4, giving 15 to 20.
    Ref<TextRun> run = TextRun::create(u"abcd", 1, 4, test::boxFont(), 0);
    EXPECT_EQ(run->caretSpan(-5), (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(run->caretSpan(0), (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(run->caretSpan(1), (std::pair<int32_t, int32_t>{0, 5}));
    EXPECT_EQ(run->caretSpan(3), (std::pair<int32_t, int32_t>{10, 15}));
    EXPECT_EQ(run->caretSpan(99), (std::pair<int32_t, int32_t>{15, 20}));
}

TEST_F(TextRunTest, AnEmptyRunHasNoPiece) {
    // Start 4 is just past the last character, so the run is empty. Asking for a piece then
    // returns null without reaching the service.
    Ref<TextRun> run = TextRun::create(u"abc", 4, 2, test::boxFont(), 0);
    EXPECT_EQ(run->pieceCount(), 0);
    PixelPoint offset{7, 7};
    EXPECT_EQ(run->piece(0, offset), nullptr);
    EXPECT_EQ(run->width(), 0);
    EXPECT_EQ(service->renders, 0);
}

TEST_F(TextRunTest, FourColourCombinationsKeepTwoCached) {
    Ref<TextRun> run = TextRun::create(u"ab", 1, 2, test::boxFont(), 0);
    const RgbTriple colours[] = {makeRgbTriple(255, 0, 0), makeRgbTriple(0, 255, 0), makeRgbTriple(0, 0, 255),
                                 makeRgbTriple(9, 9, 9)};
    // Returns how many renderings the draw caused: 0 for a cached piece, 1 for a new one. Setting
    // the colour is enough, with no call to clear the cache.
    const auto draw = [&](int which) {
        run->font().textColor = colours[which];
        const int before = service->renders;
        PixelPoint offset;
        ImageHandle* piece = run->piece(0, offset);
        EXPECT_NE(piece, nullptr);
        EXPECT_EQ(offset, (PixelPoint{-1, 2}));
        EXPECT_EQ(piece->info().width, 10);
        return service->renders - before;
    };
    EXPECT_EQ(draw(0) + draw(1) + draw(2) + draw(3), 4);
    for (int round = 0; round < 4; ++round) {
        EXPECT_EQ(draw(0), 0) << round; // A and B stay
        EXPECT_EQ(draw(1), 0) << round;
        // The last slot holds D when C is asked for, so C is rendered over it, and then D has to
        // be rendered again.
        EXPECT_EQ(draw(2), 1) << round; // C and D take turns in the last slot
        EXPECT_EQ(draw(3), 1) << round;
    }
}

TEST_F(TextRunTest, ATransparentKeyIgnoresTheBackground) {
    Ref<TextRun> run = TextRun::create(u"ab", 1, 2, test::boxFont(), 0);
    PixelPoint offset;
    run->font().transparent = true;
    run->piece(0, offset);
    run->font().backgroundColor = makeRgbTriple(1, 2, 3);
    run->piece(0, offset);
    // The background changed between the two calls, but a transparent piece does not depend on it
    // for its key.
    EXPECT_EQ(service->renders, 1);
    run->font().transparent = false;
    run->piece(0, offset);
    run->font().backgroundColor = makeRgbTriple(3, 2, 1);
    run->piece(0, offset);
    run->font().backgroundColor = makeRgbTriple(1, 2, 3);
    run->piece(0, offset);
    // Opaque pieces add one rendering for each background, 1, 2, 3 and 3, 2, 1. Going back to the
    // first finds it still cached, so the total stays at 3.
    EXPECT_EQ(service->renders, 3);
}

// Does not use the fixture, which would put a counting service in place. Without a service,
// extents come from the fallback constants and no run is created.
TEST(TextServiceWrappers, WithoutATextService) {
    ScopedTextService none(nullptr);
    FontExtents extents;
    queryFontExtents(extents, test::boxFont());
    EXPECT_EQ(extents.ascent, fallbackFontAscent);
    EXPECT_EQ(extents.descent, fallbackFontDescent);
    EXPECT_EQ(extents.height, fallbackFontHeight);
    EXPECT_FALSE(createTextRun(u"abc", 1, 3, test::boxFont(), 0));
}

TEST_F(TextRunTest, WrappersGoToTheService) {
    FontExtents extents;
    queryFontExtents(extents, test::boxFont());
    // An ascent of 9 is the counting service's answer, so the query reached it.
    EXPECT_EQ(extents.ascent, 9);
    Ref<TextRun> run = createTextRun(u"abc", 2, 1, test::boxFont(), 1);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->text(), u"b");
}

} // namespace
} // namespace zt
