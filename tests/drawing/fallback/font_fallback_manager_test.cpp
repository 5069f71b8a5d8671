/*
 * Splits text into runs and checks which face the manager hands each run to. splitRuns passes its
 * results to a callback, here record, which stores them in a Recorder and can refuse a face so
 * that the search goes on. Other tests cover registration by face name, two threads using one
 * manager, the face lists for system versions and languages, and the module that sets up the
 * global manager.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/fallback/font_fallback_manager.h"
#include "foundation/core/ref.h"
#include "tests/drawing/fallback/fallback_fixture.h"
#include "tests/drawing/text/text_fixture.h"

namespace zt {
namespace {

using test::boxFace;
using test::boxFont;
using test::fallbackFace;
using test::fontOf;
using test::monoFace;
using test::sansFace;

// A size that stands for "fitted to the requested font" in the tables.
constexpr float fitted = -1;

// The start counts from 1 and count is in UTF-16 units. Where hasFont is false no face took the
// run, and face and size are those of the requested font.
struct SplitRun {
    int32_t start, count;
    String face;
    float size;
    bool hasFont;
    bool operator==(const SplitRun&) const = default;
};

// Prints the length of the face name, since a narrow stream has no way to print UTF-16 text.
std::ostream& operator<<(std::ostream& out, const SplitRun& r) {
    return out << "{" << r.start << ", " << r.count << ", " << String(r.face).size() << " units, " << r.size << ", "
               << r.hasFont << "}";
}

struct Recorder {
    std::vector<SplitRun> runs;
    // Runs in this face are refused.
    String refused;
    // Kept in step with runs, entry for entry, so that a test can measure the exact font a run
    // came with.
    std::vector<FontSpec> fonts;
};

// The context pointer must be a Recorder. Setting accepted to false sends the same run to the next
// candidate, and a refused run is not recorded, so runs holds only final decisions. Otherwise
// accepted stays as the caller set it.
void record(void* context, const String&, int32_t start, int32_t count, const FontSpec& font, bool hasFont,
            bool& accepted) {
    auto& r = *static_cast<Recorder*>(context);
    // A run without a font is recorded even in the refused face. It is the final answer for that
    // stretch, as in the row where the only covering face is refused.
    if (hasFont && font.face.text() == r.refused) {
        accepted = false;
        return;
    }
    r.runs.push_back({start, count, font.face.text(), font.size, hasFont});
    r.fonts.push_back(font);
}

Ref<FontFallbackManager> managerWith(const std::vector<const Char*>& faces) {
    auto manager = Ref<FontFallbackManager>::adopt(new FontFallbackManager);
    // The second argument puts the face on the fallback list, and the order of the calls is the
    // order in which the list is searched.
    for (const Char* face : faces) EXPECT_NE(manager->addFont(fontOf(face, 12), true), nullptr);
    return manager;
}

TEST_F(FallbackTest, SplitRunsHandsEachRunToTheFaceThatCoversIt) {
    struct Case {
        const char* name;
        std::vector<const Char*> list;
        String text;
        const Char* requested;
        std::vector<SplitRun> expected;
        const Char* refused = u"";
    };
    const float box = test::boxPoints;
    const float mono = test::boxPoints;
    // Surrogate pairs take two positions. In the private use row H is at 1, the two pairs fill 2
    // to 5 and form one run, L is at 6 and the last pair starts at 7. The two rows with "AH"
    // differ in list order alone: the sans face takes H when it stands after the requested mono
    // face, but not when it stands before it.
    const Case cases[] = {
        {"Latin alone", {sansFace, fallbackFace}, u"HLg", boxFace, {{1, 3, boxFace, box, true}}},
        {"a covered surrogate pair and a mark",
         {sansFace},
         u"H\xD835\xDC00\u0301",
         boxFace,
         {{1, 4, boxFace, box, true}}},
        {"Latin with CJK",
         {sansFace, fallbackFace},
         u"HL\u4E2D\u6587",
         boxFace,
         {{1, 2, boxFace, box, true}, {3, 2, fallbackFace, fitted, true}}},
        {"private use nobody covers, once per stretch",
         {sansFace, fallbackFace},
         u"H\xDBFF\xDFFD\xDBFF\xDFFDL\xDBFF\xDFFD",
         boxFace,
         {{1, 1, boxFace, box, true},
          {2, 4, boxFace, box, false},
          {6, 1, boxFace, box, true},
          {7, 2, boxFace, box, false}}},
        {"a refused run goes to the next face",
         {sansFace, fallbackFace},
         u"HL",
         boxFace,
         {{1, 2, sansFace, fitted, true}},
         boxFace},
        {"refused by the only face that covers it", {sansFace}, u"A", boxFace, {{1, 1, boxFace, box, false}}, sansFace},
        {"the same pitch class first",
         {monoFace, sansFace},
         u"HA",
         boxFace,
         {{1, 1, boxFace, box, true}, {2, 1, sansFace, fitted, true}}},
        {"the other pitch class after the requested face",
         {monoFace, sansFace},
         u"AH",
         monoFace,
         {{1, 1, monoFace, mono, true}, {2, 1, sansFace, fitted, true}}},
        {"no face of the other pitch class after the requested face",
         {sansFace, monoFace},
         u"AH",
         monoFace,
         {{1, 1, monoFace, mono, true}, {2, 1, monoFace, mono, false}}},
        // Without the cut into visual groups the whole text would be one run.
        {"mixed directions in visual groups",
         {sansFace},
         u"HL \u05D0\u05D1\u05D2",
         boxFace,
         {{1, 3, boxFace, box, true}, {4, 3, boxFace, box, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each row keeps faces registered by an earlier row out of the search.
        Ref<FontFallbackManager> manager = managerWith(c.list);
        Recorder recorder;
        recorder.refused = c.refused;
        // Bold is requested so that the style check below means something: a fallback face must
        // take over the requested style instead of the plain one it was registered with.
        const FontSpec requested = fontOf(c.requested, test::boxPoints, fontBold);
        manager->splitRuns(c.text, 1, static_cast<int32_t>(c.text.size()), requested, record, &recorder);
        // The loop below indexes runs and fonts by the expected count, so a different number has
        // to stop the test here.
        ASSERT_EQ(recorder.runs.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SplitRun expected = c.expected[i];
            const SplitRun& got = recorder.runs[i];
            const FontSpec& font = recorder.fonts[i];
            EXPECT_EQ(font.style, fontBold);
            if (expected.size == fitted) {
                // The smallest size whose ascent exceeds the requested font's.
                FontExtents target, at, below;
                fontExtentsAtDpi(target, requested, manager->dpi());
                fontExtentsAtDpi(at, font, manager->dpi());
                FontSpec smaller = font;
                // One pixel less, expressed in points: at 96 dpi 72 / 96 = 0.75.
                smaller.size -= 72.0f / static_cast<float>(manager->dpi());
                fontExtentsAtDpi(below, smaller, manager->dpi());
                EXPECT_GT(at.ascent, target.ascent) << i;
                EXPECT_LE(below.ascent, target.ascent) << i;
                // The fitted size depends on font metrics and has been checked by its two bounds,
                // so it is copied to let the remaining fields be compared exactly.
                expected.size = got.size;
            }
            EXPECT_EQ(got, expected) << i;
        }
    }
}

TEST_F(FallbackTest, SplitRunsOfAPartAndNothing) {
    Ref<FontFallbackManager> manager = managerWith({sansFace});
    Recorder recorder;
    // Empty text, a count of 0 and a start just past the end must all return without calling back.
    manager->splitRuns(u"", 1, 3, boxFont(), record, &recorder);
    manager->splitRuns(u"HL", 1, 0, boxFont(), record, &recorder);
    manager->splitRuns(u"HL", 3, 1, boxFont(), record, &recorder);
    EXPECT_TRUE(recorder.runs.empty());
    // Units 2 and 3 are "HL". The A on either side is left out, and the reported start still
    // refers to the whole text.
    manager->splitRuns(u"AHLA", 2, 2, boxFont(), record, &recorder);
    EXPECT_EQ(recorder.runs, (std::vector<SplitRun>{{2, 2, boxFace, test::boxPoints, true}}));
}

TEST_F(FallbackTest, TheCallbackIsSwappedInAndOut) {
    Ref<FontFallbackManager> manager = managerWith({sansFace});
    Recorder installed, given;
    // The callback passed to splitRuns takes precedence over the installed one for that call, so
    // the installed recorder stays empty.
    manager->setRunCallback(record, &installed);
    manager->splitRuns(u"HL", 1, 2, boxFont(), record, &given);
    EXPECT_EQ(given.runs.size(), 1u);
    EXPECT_TRUE(installed.runs.empty());
}

TEST_F(FallbackTest, FacesAreFoundByFoldedNameAndRegisteredOnce) {
    Ref<FontFallbackManager> manager = managerWith({sansFace});
    // Size and style play no part in the lookup; the name alone decides, without regard to case.
    FallbackFont* sans = manager->findFont(fontOf(u"DEJAVU SANS", 30, fontItalic));
    ASSERT_NE(sans, nullptr);
    // Adding a known face returns the existing entry and leaves the list at one font.
    EXPECT_EQ(manager->addFont(fontOf(u"dejavu sans", 9), true), sans);
    EXPECT_EQ(manager->fallbackList()->count(), 1);
    EXPECT_EQ(manager->findFont(boxFont()), nullptr);
    // With false the face is registered and its coverage prepared, but it does not join the
    // fallback list, whose count is still 1 at the end.
    FallbackFont* box = manager->addFont(boxFont(), false);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->coverageReady());
    EXPECT_EQ(box->pitchClass(), 1);
    EXPECT_EQ(manager->addFont(fontOf(monoFace, 12), false)->pitchClass(), 0);
    EXPECT_EQ(manager->fallbackList()->count(), 1);
}

// Under ThreadSanitizer by hand: build/tsan/tests/drawing/drawing_tests --gtest_filter='FontFallbackThreads.*'.
using FontFallbackThreads = FallbackTest;

// The alias gives this test a suite name of its own to filter by, while it keeps the clean-up of
// FallbackTest.
TEST_F(FontFallbackThreads, TwoThreadsSplitRunsAtOnce) {
    Ref<FontFallbackManager> manager = managerWith({sansFace, fallbackFace});
    // The texts mix letters, CJK, Hebrew and private use characters, so that both threads switch
    // between faces and also meet stretches without a font.
    const String texts[2] = {u"HL\u4E2D\u6587A\u05D0\u05D1", u"AB\u4E2DHL\xDBFF\xDFFD"};
    const FontSpec fonts[2] = {boxFont(), fontOf(monoFace, 12)};
    std::vector<SplitRun> alone[2];
    // The same manager runs each text on one thread first, and these results are what the threads
    // must reproduce.
    for (int t = 0; t < 2; ++t) {
        Recorder r;
        manager->splitRuns(texts[t], 1, static_cast<int32_t>(texts[t].size()), fonts[t], record, &r);
        alone[t] = r.runs;
    }
    constexpr int rounds = 40;
    // Each thread writes to its own recorder, so the manager is the only object with changing
    // state that they share.
    Recorder together[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i)
                manager->splitRuns(texts[t], 1, static_cast<int32_t>(texts[t].size()), fonts[t], record, &together[t]);
        });
    // The recorders may be read only after both threads have finished.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 2; ++t) {
        // The runs of all rounds lie one after another, so run k of round i is at i * size + k.
        // With three runs per round, round 2 starts at index 6.
        ASSERT_EQ(together[t].runs.size(), alone[t].size() * rounds);
        for (int i = 0; i < rounds; ++i)
            for (std::size_t k = 0; k < alone[t].size(); ++k)
                EXPECT_EQ(together[t].runs[i * alone[t].size() + k], alone[t][k]);
    }
}

TEST(FallbackFaceList, ByVersionClassAndLanguage) {
    struct Case {
        const char* name;
        int32_t versionClass;
        uint32_t language;
        std::size_t count;
        // Faces expected from position 6 on (or from the start for the older lists).
        std::size_t from;
        // These are compared with consecutive entries starting at from. The Chinese row names nine
        // faces from position 6 and so reaches the end of its list of 15.
        std::vector<String> faces;
    };
    // For the current list the language changes the order from position 6 on, not the length:
    // Japanese, Korean and Chinese each bring their own face to the front there.
    const Case cases[] = {
        {"current, Chinese",
         13,
         4,
         15,
         6,
         {u"Noto Sans CJK SC", u"Noto Sans CJK TC", u"Droid Sans Fallback", u"WenQuanYi Zen Hei", u"Noto Sans CJK JP",
          u"Noto Sans CJK KR", u"IPAGothic", u"IPAPGothic", u"NanumGothic"}},
        {"current, Japanese", 13, 17, 15, 6, {u"Noto Sans CJK JP", u"IPAGothic", u"IPAPGothic", u"Noto Sans CJK SC"}},
        {"current, Korean", 13, 18, 15, 6, {u"Noto Sans CJK KR", u"NanumGothic", u"Noto Sans CJK SC"}},
        {"current, English", 13, 9, 15, 6, {u"Noto Sans CJK JP", u"Droid Sans Fallback", u"Noto Sans CJK SC"}},
        {"current list general faces", 13, 9, 15, 0, {u"DejaVu Sans", u"Noto Sans", u"DejaVu Sans Mono"}},
        {"Windows 7", 11, 4, 23, 14, {u"Noto Sans CJK SC"}},
        {"Windows 8", 12, 9, 23, 0, {u"DejaVu Sans", u"DejaVu Serif"}},
        {"Vista", 10, 9, 23, 14, {u"Droid Sans Fallback", u"WenQuanYi Zen Hei"}},
        {"XP", 8, 4, 14, 13, {u"Noto Sans Symbols2"}},
        {"unknown", 0, 17, 14, 0, {u"DejaVu Sans"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<String> faces = buildFallbackFaceList(c.versionClass, c.language);
        // The length is settled first, so from + i stays inside the list below.
        ASSERT_EQ(faces.size(), c.count);
        for (std::size_t i = 0; i < c.faces.size(); ++i) EXPECT_EQ(faces[c.from + i], c.faces[i]) << i;
    }
}

TEST_F(FallbackTest, TheModuleRegistersTheInstalledFacesOfTheList) {
    // Starting the module sets the global fontFallback, which the following lines read. The
    // arguments are a version class and a language, as in the table above.
    startFontFallbackModule(13, 9);
    ASSERT_NE(fontFallback, nullptr);
    // The test configuration has two of the current list's faces.
    const std::vector<String> expected{sansFace, fallbackFace};
    EXPECT_EQ(fallbackFaceNames(), expected);
    ASSERT_NE(fontFallback->fallbackList(), nullptr);
    ASSERT_EQ(fontFallback->fallbackList()->count(), 2);
    // The list hands out its entries as a more general type, so the cast also confirms that the
    // entry is a FallbackFont.
    auto* first = dynamic_cast<FallbackFont*>(fontFallback->fallbackList()->get(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->font().face.text(), String(sansFace));
    EXPECT_EQ(first->font().size, fallbackTemplateSize);
    EXPECT_TRUE(first->coverageReady());
    // Stopping resets the global pointer to null, so no manager is left over for the tests that
    // follow.
    stopFontFallbackModule();
    EXPECT_EQ(fontFallback, nullptr);
}

} // namespace
} // namespace zt
