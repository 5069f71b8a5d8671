/*
 * Exercises one fallback font: how much of a text it covers, how its coverage sets are filled and
 * shared among style variants, and which size fits it to a requested font. Coverage comes from a
 * function passed in by the caller, so a test can choose DirectWrite, GDI or noCoverage. Fitting
 * measures real fonts and caches the result, which measurements() makes visible.
 */
#include <gtest/gtest.h>

#include "drawing/fallback/fallback_font.h"
#include "foundation/core/ref.h"
#include "host/winsys/libraries.h"
#include "tests/drawing/fallback/fallback_fixture.h"
#include "tests/drawing/text/text_fixture.h"

namespace zt {
namespace {

using test::boxFont;
using test::fontOf;

// Reports failure and leaves the set untouched, so whatever is accepted afterwards must have come
// from the glyph test.
bool noCoverage(const FontSpec&, CodePointSet&, int32_t, int32_t) {
    return false;
}

TEST_F(FallbackTest, CoveredLengthCountsCoveredCodePoints) {
    struct Case {
        const char* name;
        String text;
        // The start counts from 1, while count and result are in UTF-16 units: a surrogate pair
        // adds 2 to the covered length.
        int32_t start, count, expected;
    };
    const Case cases[] = {
        {"all covered", u"HLg", 1, 3, 3},
        {"from the middle", u"HLg", 2, 2, 2},
        {"stops at an uncovered letter", u"HAL", 1, 3, 1},
        {"a covered surrogate pair is two units", u"H\xD835\xDC00L", 1, 4, 4},
        {"an uncovered pair stops", u"H\xD835\xDC01L", 1, 4, 1},
        {"a lone high surrogate at the end stops", u"H\xD835", 1, 2, 1},
        {"a high surrogate before a letter stops", u"H\xD835L", 1, 3, 1},
        {"a pair cut by the count stops", u"H\xD835\xDC00", 1, 2, 1},
        {"marks are covered characters", u"H\u0301", 1, 2, 2},
        {"count beyond the text", u"HL", 1, 9, 2},
    };
    auto font = Ref<FallbackFont>::adopt(new FallbackFont(boxFont(), 1));
    // The sets are filled beforehand, so the rows below test the walk over the text and not the
    // loading.
    ASSERT_TRUE(font->prepareCoverage(directWriteUnicodeRanges));
    for (const Case& c : cases)
        EXPECT_EQ(font->coveredLength(0, c.text, c.start, c.count, directWriteUnicodeRanges), c.expected) << c.name;
}

TEST_F(FallbackTest, GlyphTestDecidesWhereCharactersMergeIntoFewerGlyphs) {
    // Without coverage sets only GDI's glyph test accepts characters, and only where the range
    // came out in fewer glyphs than the uncovered characters left.
    struct Case {
        const char* name;
        String text;
        int32_t expected;
    };
    const Case cases[] = {
        // Four units, two glyphs: both characters have the box font's glyph.
        {"two pairs", u"\xD835\xDC00\xD835\xDC00", 4},
        // Four units, three glyphs; the last is the default glyph.
        {"letter, pair, private use", u"H\xD835\xDC00\uE000", 3},
        // As many glyphs as characters: the sets decide, and they are empty.
        {"one glyph per character", u"HL", 0},
    };
    for (const Case& c : cases) {
        auto font = Ref<FallbackFont>::adopt(new FallbackFont(boxFont(), 1));
        EXPECT_EQ(font->coveredLength(0, c.text, 1, static_cast<int32_t>(c.text.size()), noCoverage), c.expected)
            << c.name;
        // The query for variant 0 leaves a set for it even though noCoverage failed. Variant 1 was
        // not asked for and has none.
        ASSERT_NE(font->coverage(0), nullptr);
        EXPECT_EQ(font->coverage(1), nullptr);
    }
}

TEST_F(FallbackTest, PreparedCoverageIsSharedWithDirectWriteAndPerVariantWithout) {
    auto shared = Ref<FallbackFont>::adopt(new FallbackFont(boxFont(), 1));
    EXPECT_TRUE(shared->prepareCoverage(gdiUnicodeRanges));
    EXPECT_EQ(shared->coverage(0), shared->coverage(3));
    // The GDI function was passed in, yet a character beyond the basic plane is present, which
    // that function does not report. With DirectWrite usable, its ranges fill the shared set.
    EXPECT_TRUE(shared->coverage(0)->contains(0x1D400));

    host::setLibraryHidden(u"dwrite", true);
    // Hiding a library has no effect on entry points already looked up, so they must be loaded
    // again.
    reloadEntryPoints();
    auto own = Ref<FallbackFont>::adopt(new FallbackFont(boxFont(), 1));
    EXPECT_TRUE(own->prepareCoverage(gdiUnicodeRanges));
    EXPECT_NE(own->coverage(0), own->coverage(1));
    EXPECT_NE(own->coverage(2), own->coverage(3));
    for (int32_t v = 0; v < fontStyleVariantCount; ++v) {
        EXPECT_TRUE(own->coverage(v)->contains(u'H'));
        EXPECT_FALSE(own->coverage(v)->contains(0x1D400));
    }
}

TEST_F(FallbackTest, FittedSizeIsTheSmallestWhoseAscentExceedsTheTargetsAndIsCached) {
    const FontSpec requested = boxFont();
    FontExtents target;
    fontExtentsAtDpi(target, requested, 96);
    auto fallback = Ref<FallbackFont>::adopt(new FallbackFont(fontOf(test::fallbackFace, 12), 1));
    const double size = fallback->fittedSize(target, requested, 96);
    const int32_t first = fallback->measurements();
    EXPECT_GT(first, 0);
    FontExtents at, below;
    fontExtentsAtDpi(at, fontOf(test::fallbackFace, static_cast<float>(size)), 96);
    // At 96 dpi one pixel is 72 / 96 = 0.75 points, so this is the next smaller size. Its ascent
    // must not exceed the target's, or the fitted size was not the smallest.
    fontExtentsAtDpi(below, fontOf(test::fallbackFace, static_cast<float>(size - 0.75)), 96);
    EXPECT_GT(at.ascent, target.ascent);
    EXPECT_LE(below.ascent, target.ascent);

    // The same target and style: no measuring.
    EXPECT_EQ(fallback->fittedSize(target, requested, 96), size);
    EXPECT_EQ(fallback->measurements(), first);
    // Another style, then other extents: measured again.
    fallback->fittedSize(target, boxFont(fontBold), 96);
    // The count is taken again because the change of style alone has already caused measuring.
    const int32_t second = fallback->measurements();
    EXPECT_GT(second, first);
    FontExtents larger = target;
    larger.ascent += 10;
    larger.height += 10;
    // The style matches the previous call, so the larger extents alone must make the cached size
    // invalid.
    const double grown = fallback->fittedSize(larger, boxFont(fontBold), 96);
    EXPECT_GT(fallback->measurements(), second);
    EXPECT_GT(grown, size);
}

} // namespace
} // namespace zt
