/*
 * Exercises the logic that MeasuredText builds on its virtual measuring calls: cached range
 * widths, fitting a range into a width, and paint and text bounds. CountingText supplies fixed
 * character widths and counts the calls, so a test sees both the answer and whether it came from a
 * cache. Character positions start at 1.
 */
#include "drawing/text/measured_text.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tests/drawing/text/text_fixture.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Characters of given widths; counts what is measured.
class CountingText : public MeasuredText {
public:
    static Ref<CountingText> create(std::vector<int32_t> widths, FontSpec font = test::boxFont()) {
        return Ref<CountingText>::adopt(new CountingText(std::move(widths), font));
    }
    void fontExtents(FontExtents& out) override { out = {18, 6, 24}; }
    std::pair<int32_t, int32_t> caretSpan(int32_t) override { return {0, 0}; }
    bool isClusterContinuation(int32_t) override { return false; }
    int32_t underlineThickness() override { return 2; }
    int32_t underlinePosition() override { return -6; }
    // Trusts its range: start is at least 1 and start - 1 + count stays within the text, so the
    // base class must cut ranges first. With widths 5, 7, 3, 9, start 2 and count 2 add up 7 and 3
    // to 10.
    int32_t measureRange(int32_t start, int32_t count) override {
        ++measured;
        return std::accumulate(widths_.begin() + (start - 1), widths_.begin() + (start - 1 + count), 0);
    }
    // Tests set only the overhangs in runWidths; advance and inner are worked out here. Two
    // characters of 10 and 5 with overhangs -2 and -3 give advance 15 and inner 15 + 2 + 3 = 20.
    void widths(TextWidths& out) override {
        ++widthCalls;
        out = runWidths;
        out.advance = std::accumulate(widths_.begin(), widths_.end(), 0);
        out.inner = out.advance - out.leading - out.trailing;
    }
    Ref<MeasuredText> subRun(int32_t start, int32_t count) override {
        return create(std::vector<int32_t>(widths_.begin() + (start - 1), widths_.begin() + (start - 1 + count)),
                      font());
    }

    int measured = 0;
    int widthCalls = 0;
    TextWidths runWidths;

private:
    CountingText(std::vector<int32_t> widths, const FontSpec& font)
        : MeasuredText(font, 0)
        , widths_(std::move(widths)) {
        setLength(static_cast<int32_t>(widths_.size()));
    }
    std::vector<int32_t> widths_;
};

// Shared by the tests in this file and never reset by stepBack, so a test sets it to 0 before
// relying on it.
int stepCalls = 0;
int32_t stepBack(MeasuredText*, int32_t count, bool forward) {
    EXPECT_FALSE(forward);
    ++stepCalls;
    return count - 1;
}
// Makes no progress, which would keep a fitting loop running forever; fitCount has to assert
// instead.
int32_t stepNowhere(MeasuredText*, int32_t count, bool) {
    return count;
}

TEST(RangeWidth, PrefixesAndSuffixesComeFromTheCaches) {
    Ref<CountingText> text = CountingText::create({5, 7, 3, 9});
    EXPECT_EQ(text->rangeWidth(1, 4), 24); // the whole text is the width
    EXPECT_EQ(text->measured, 0);
    EXPECT_EQ(text->rangeWidth(1, 2), 12);
    EXPECT_EQ(text->rangeWidth(1, 2), 12);
    EXPECT_EQ(text->measured, 1);
    // The suffix 3 + 9 happens to equal the prefix 5 + 7, so it is the rise of the counter to 2
    // that shows it was measured separately.
    EXPECT_EQ(text->rangeWidth(3, 2), 12);
    EXPECT_EQ(text->rangeWidth(3, 9), 12); // the count is cut to the text: the same suffix
    EXPECT_EQ(text->measured, 2);
    // Ends one before the last: neither a prefix nor a suffix, measured each time.
    EXPECT_EQ(text->rangeWidth(2, 2), 10);
    EXPECT_EQ(text->rangeWidth(2, 2), 10);
    EXPECT_EQ(text->measured, 4);
    EXPECT_EQ(text->rangeWidth(2, 0), 0);
    EXPECT_ASSERTION(text->rangeWidth(5, 1), "range width");
}

// A stored 0 looks the same as an empty cache entry. The result stays right, but two ranges asked
// for twice cost four measurements.
TEST(RangeWidth, ACachedZeroIsMeasuredAgain) {
    Ref<CountingText> text = CountingText::create({0, 4, 0});
    EXPECT_EQ(text->rangeWidth(1, 1), 0);
    EXPECT_EQ(text->rangeWidth(1, 1), 0);
    EXPECT_EQ(text->rangeWidth(3, 1), 0);
    EXPECT_EQ(text->rangeWidth(3, 1), 0);
    EXPECT_EQ(text->measured, 4);
}

TEST(FitCount, StepsDownUntilTheRangeFits) {
    Ref<CountingText> text = CountingText::create({5, 7, 3, 9});
    stepCalls = 0;
    EXPECT_EQ(text->fitCount(1, 24, stepBack), 4); // all of it, without stepping
    EXPECT_EQ(text->fitCount(-2, 100, stepBack), 4);
    EXPECT_EQ(stepCalls, 0);
    EXPECT_EQ(text->fitCount(1, 15, stepBack), 3); // 24, then 15: not more than 15
    EXPECT_EQ(stepCalls, 1);
    // Four widths exceed 0, so four steps are added to the one above, making 5.
    EXPECT_EQ(text->fitCount(1, 0, stepBack), 0); // 24, 15, 12, 5, then no characters
    EXPECT_EQ(stepCalls, 5);
    // From the third: 12, then 3.
    EXPECT_EQ(text->fitCount(3, 11, stepBack), 1);
    EXPECT_EQ(text->fitCount(9, 100, stepBack), 1); // a start past the end is the last character
    EXPECT_ASSERTION(text->fitCount(1, 0, stepNowhere), "fit step");
    // An empty text has no last character to move the start to, so the answer is 0 before any
    // step.
    EXPECT_EQ(CountingText::create({})->fitCount(1, 0, stepBack), 0);
}

TEST(Bounds, PaintBoundsHoldTheOverhangsAndTheUnderline) {
    Ref<CountingText> text = CountingText::create({10, 5});
    text->runWidths = {-2, 0, -3, 0}; // advance 15, inner 20
    Rect r;
    text->paintBounds(r, {100, 50});
    EXPECT_EQ(r.left, 98);
    EXPECT_EQ(r.right, 98 + 20 + 1);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.bottom, 74);
    // Turning the background on must leave the horizontal bounds as they were.
    text->font().transparent = false;
    text->paintBounds(r, {100, 50});
    EXPECT_EQ(r.left, 98);
    EXPECT_EQ(r.right, 98 + 20 + 1);
    text->runWidths = {3, 0, 4, 0}; // positive overhangs: from the pen, to the trailing edge
    text->paintBounds(r, {100, 50});
    EXPECT_EQ(r.left, 100);
    // Inner is 15 - 3 - 4 = 8, so the right edge is the pen at 100 plus the advance of 15, plus
    // one.
    EXPECT_EQ(r.right, 103 + 8 + 4 + 1);
    text->font().style = fontUnderline;
    text->paintBounds(r, {100, 50});
    // The underline ends 26 rows down, below the cell's 24, so it sets the bottom.
    EXPECT_EQ(r.bottom, 50 + 18 + 6 + 2);
    // Text bounds ignore both overhangs and underline: just the advance of 15 by the cell height
    // of 24.
    text->textBounds(r, {100, 50});
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 115);
    EXPECT_EQ(r.bottom, 74);
}

} // namespace
} // namespace zt
