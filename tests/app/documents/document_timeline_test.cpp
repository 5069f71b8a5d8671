/*
 * Turns short settings texts into a DocumentTimeline and checks the times derived from them. Pages
 * are laid end to end: a start is the sum of the durations before it, second adds the page's own
 * transition-duration, and offset comes from its settle. Ending 0 wraps round with ever higher
 * indices, while the other endings tried here stop at the last page. Lookups run from index to
 * times and from time to index, and the two have to agree.
 */
#include "app/documents/document_timeline.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "foundation/settings/settings_text.h"
#include "tests/support/log_recorder.h"

namespace zt {
namespace {

Ref<SettingsDocument> parse(const std::string& text) {
    Ref<SettingsDocument> document = Ref<SettingsDocument>::adopt(newSettingsDocument());
    SettingsLineReader reader(Utf8Text::fromBytes(text));
    document->parse(reader, document.get());
    return document;
}

// Both arguments are pasted into the text, so ending must consist of whole lines and pages must
// begin with a section header, or its keys would land in [timeline].
Ref<DocumentTimeline> timeline(const std::string& ending, const std::string& pages) {
    Ref<SettingsDocument> settings = parse("[document]\n[timeline]\n" + ending + pages);
    return makeRef<DocumentTimeline>(settings.get());
}

// Five pages of 5000 ms in all; page four has no length, so it shares its start with page five.
//   name   start  second  offset
//   one        0       0       0
//   two     1000    1300     150
//   three   3000    3500       0  (a negative settle counts as none)
//   four    3500    3600       0
//   five    3500    3700      75
const std::string fivePages = "[page one]\nduration = 1000\n"
                              "[media]\nduration = 99999\n"
                              "[page two]\nduration = 2000\ntransition-duration = 300\nsettle = 150\n"
                              "[pages]\nduration = 99999\n"
                              "[Page  three ]\nduration = 500\ntransition-duration = 500\nsettle = -40\n"
                              "[page four]\ntransition-duration = 100\n"
                              "[page five]\nduration = 1500\ntransition-duration = 200\nsettle = 75\n";

void expectInfo(const DocumentTimeline& line, int32_t index, double start, double second, double offset) {
    const SegmentInfo info = line.segmentInfo(index);
    EXPECT_EQ(info.start, start) << "segment " << index;
    EXPECT_EQ(info.second, second) << "segment " << index;
    EXPECT_EQ(info.offset, offset) << "segment " << index;
}

// The sections [media] and [pages] are not pages, so their 99999 stays out of the total of 1000 +
// 2000 + 500 + 0 + 1500. The third page counts in spite of its capital letter and extra blanks.
TEST(Timeline, PagesGiveStartsSecondsAndOffsets) {
    Ref<DocumentTimeline> line = timeline("", fivePages);
    ASSERT_EQ(line->segmentCount(), 5);
    const char16_t* names[] = {u"one", u"two", u"three", u"four", u"five"};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(line->segmentName(i), names[i]);
    EXPECT_EQ(line->segmentName(5), u"");
    EXPECT_EQ(line->segmentName(-1), u"");
    expectInfo(*line, 0, 0, 0, DocumentTimeline::noOffset);
    expectInfo(*line, 1, 1000, 1300, 150);
    expectInfo(*line, 2, 3000, 3500, 0);
    expectInfo(*line, 3, 3500, 3600, 0);
    expectInfo(*line, 4, 3500, 3700, 75);
    expectInfo(*line, -3, 0, 0, 0);
    EXPECT_EQ(line->totalDuration(), 5000);
    EXPECT_EQ(DocumentTimeline::noOffset, 0.0);
}

TEST(Timeline, AnEndingTimelineClampsAtItsEnd) {
    // Values above 2 act as 2. The 256 shows that the number is not cut down to a byte first,
    // which would make it 0 and the timeline endless.
    for (const std::string ending : {"", "ending = 1\n", "ending = 2\n", "ending = 7\n", "ending = 256\n"}) {
        Ref<DocumentTimeline> line = timeline(ending, fivePages);
        EXPECT_EQ(line->endBehaviour(), ending.empty() || ending == "ending = 1\n" ? 1 : 2) << ending;
        expectInfo(*line, 5, 5000, 5000, 0);
        expectInfo(*line, 12, 5000, 5000, 0);
        // A page includes its start but not its end, so 3499 is still index 2. At 3500 two pages
        // start, and the one with a length wins. NAN gives the first page.
        struct Case {
            double time;
            int32_t index;
        } cases[] = {
            {-1, 0},   {0, 0},    {999, 0},  {999.9, 0}, {1000, 1},  {2999, 1}, {3000, 2},     {3499, 2},
            {3500, 4}, {4999, 4}, {5000, 4}, {1e12, 4},  {-1e12, 0}, {NAN, 0},  {INFINITY, 4},
        };
        for (const Case& c : cases) EXPECT_EQ(line->segmentIndexAt(c.time), c.index) << c.time << " " << ending;
    }
}

TEST(Timeline, AnEndlessTimelineWrapsItsIndices) {
    Ref<DocumentTimeline> line = timeline("ending = 0\n", fivePages);
    EXPECT_EQ(line->endBehaviour(), 0);
    expectInfo(*line, 5, 5000, 5000, 0);      // n
    expectInfo(*line, 11, 11000, 11300, 150); // 2n + 1
    expectInfo(*line, 14, 13500, 13700, 75);
    // An index is five for each full round plus the page: 8500 is one round of 5000 and then 3500,
    // which is page 4, so 5 + 4 = 9. The index for 1e15 would not fit 32 bits and stops at the
    // largest int32_t.
    struct Case {
        double time;
        int32_t index;
    } cases[] = {
        {-5, 0},   {4999, 4}, {5000, 5},   {5999, 5},   {6000, 6},   {8499, 7},
        {8500, 9}, {9999, 9}, {10000, 10}, {11000, 11}, {10999, 10}, {1e15, 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(line->segmentIndexAt(c.time), c.index) << c.time;
    // Every unwrapped index starts where its segment says.
    for (int32_t i = 0; i < 30; ++i) {
        if (i % 5 == 3) continue; // page four has no length: the index at its start is page five's
        EXPECT_EQ(line->segmentIndexAt(line->segmentInfo(i).start), i) << i;
        if (i == 0) continue;
        // Half a millisecond earlier the previous page still runs. Before page five that is two
        // indices back, past the page without length: index 9 starts at 8500, and 8499.5 belongs
        // to index 7.
        EXPECT_EQ(line->segmentIndexAt(line->segmentInfo(i).start - 0.5), i % 5 == 4 ? i - 2 : i - 1) << i;
    }
}

// With a total of zero there is no round to wrap by, so the timeline falls back to ending 2 and
// logs that it did.
TEST(Timeline, AnEndlessTimelineWithoutLengthEndsInstead) {
    test::LogRecorder log;
    Ref<DocumentTimeline> line = timeline("ending = 0\n", "[page a]\n[page b]\nduration = -5\n");
    EXPECT_EQ(line->endBehaviour(), 2);
    EXPECT_EQ(line->segmentIndexAt(100), 1);
    expectInfo(*line, 2, 0, 0, 0);
    EXPECT_EQ(log.take(), std::vector<std::string>{"An endless timeline without length ends instead: 2"});
    Ref<DocumentTimeline> empty = timeline("ending = 0\n", "");
    EXPECT_EQ(empty->segmentCount(), 0);
    EXPECT_EQ(empty->segmentIndexAt(10), 0);
    expectInfo(*empty, 0, 0, 0, 0);
}

// The 3e9 is cut to 2147483647, and later starts, seconds and the total stay at that value
// whatever is added. The nan must not spread into the sums either.
TEST(Timeline, LengthsStayWithinThirtyTwoBitPositions) {
    Ref<DocumentTimeline> line = timeline("", "[page a]\nduration = 3e9\n[page b]\nduration = nan\n"
                                              "transition-duration = 1e300\n[page c]\nduration = 10\n");
    const double longest = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(line->totalDuration(), longest);
    expectInfo(*line, 1, longest, longest, 0);
    expectInfo(*line, 2, longest, longest, 0);
}

TEST(Timeline, WithoutATimelineSectionThereAreNoSettings) {
    Ref<SettingsDocument> settings = parse("[document]\n[page only]\nduration=5\n");
    Ref<DocumentTimeline> line = makeRef<DocumentTimeline>(settings.get());
    EXPECT_EQ(line->settings(), nullptr);
    EXPECT_EQ(line->endBehaviour(), 1);
    EXPECT_EQ(line->segmentCount(), 1);
}

} // namespace
} // namespace zt
