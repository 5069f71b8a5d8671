/*
 * Checks how installed font families are listed, by the warm-up thread and by the GDI and
 * DirectWrite listers it can draw on, and how a font size is found for a pixel height. The tests
 * change process-wide state, namely library visibility, the family list, the family hook and the
 * font configuration, and each puts it back so that later tests see the usual fonts. Guards do
 * this at scope end; the hook and the configuration are reset by hand. The thread's result is read
 * after the thread has finished.
 */
#include "drawing/shaping/font_warmup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "drawing/fallback/font_coverage.h"
#include "drawing/text/text_extents.h"
#include "foundation/text/utf16.h"
#include "host/gdi/fonts.h"
#include "host/gdi/fonts/font_matching.h"
#include "host/winsys/libraries.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_fonts.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

Ref<KeyedList> sortedList() {
    Ref<KeyedList> list = Ref<KeyedList>::adopt(new KeyedList);
    list->setIgnoreCase(true);
    list->setSorted(true);
    return list;
}

std::vector<String> keysOf(KeyedList& list) {
    std::vector<String> keys;
    for (int32_t i = 0; i < list.count(); ++i) keys.push_back(list.keyAt(i));
    return keys;
}

FontSpec fontOf(const Char* face, float size) {
    return makeFontSpec(FaceName(face), size, 0, RgbTriple{}, RgbTriple{}, true);
}

// Hides the DirectWrite-like library for a scope, so that GDI's listing is used.
struct GdiOnly {
    // The probe is forgotten on entry and again on exit, since an answer remembered from before
    // either switch would no longer match the library's visibility.
    GdiOnly() {
        host::setLibraryHidden(u"dwrite", true);
        forgetDirectWriteProbe();
    }
    ~GdiOnly() {
        host::showAllLibraries();
        forgetDirectWriteProbe();
    }
};

// Replaces the installed families for a scope.
struct ReplacedFamilies {
    explicit ReplacedFamilies(std::vector<host::InstalledFamily> families) {
        host::replaceFontFamilies(std::move(families));
    }
    // Passing nullopt ends the replacement, whereas an empty vector is itself a replacement with
    // no families. A nested guard therefore does not bring back the outer guard's list.
    ~ReplacedFamilies() { host::replaceFontFamilies(std::nullopt); }
};

// Waiting for the end lets the caller read the result, and whatever the hook noted on the worker,
// without racing it.
Ref<FontWarmupThread> runWarmup() {
    EXPECT_EQ(fontWarmupFactory, makeFontWarmupThread);
    Ref<FontWarmupThread> thread = Ref<FontWarmupThread>::adopt(fontWarmupFactory());
    thread->waitUntilFinished();
    return thread;
}

TEST(FontWarmup, ListsTheConfiguredFamiliesOnceSortedWithTheirFlags) {
    GdiOnly gdi;
    Ref<FontWarmupThread> thread = runWarmup();
    KeyedList* result = thread->result();
    ASSERT_TRUE(result);
    // The finished list no longer sorts itself, yet its keys must still stand in sorted order, as
    // compared below.
    EXPECT_FALSE(result->sorted());

    std::vector<String> expected;
    for (const host::InstalledFamily& family : host::listFontFamilies()) {
        const String name = utf8ToUtf16(family.name);
        bool seen = false;
        // The first spelling of a family wins; later ones that differ in case alone are dropped.
        for (const String& e : expected) seen = seen || sameTextIgnoringCase(e, name);
        if (!seen) expected.push_back(name);
    }
    Ref<KeyedList> order = sortedList();
    // Sorting with the list's own comparison matters: plain code unit order would put "Z" before
    // "a".
    std::sort(expected.begin(), expected.end(),
              [&](const String& a, const String& b) { return order->compareKeys(a, b) < 0; });
    EXPECT_EQ(keysOf(*result), expected);

    for (int32_t i = 0; i < result->count(); ++i) {
        auto* entry = dynamic_cast<FontFamilyEntry*>(result->valueAt(i));
        ASSERT_TRUE(entry) << utf16ToUtf8(result->keyAt(i));
        EXPECT_EQ(entry->name, result->keyAt(i));
        EXPECT_TRUE(entry->scalable);
        EXPECT_EQ(entry->fixedPitch, entry->name == test::monoFace) << utf16ToUtf8(entry->name);
    }
}

TEST(FontWarmup, GdiLeavesOutVerticalFacesAndRepeatedFamilies) {
    GdiOnly gdi;
    // The "@" face is dropped, "zt box" folds into the earlier "Zt Box" and so must not pass on
    // its fixed pitch, and the 40 letters are cut to the 31 that fit a GDI face name beside its
    // terminator.
    ReplacedFamilies replaced({
        {"@Zt Box", true, false, {}},
        {"Zt Box", true, false, {}},
        {"zt box", true, true, {}},
        {"Bitmap Face", false, true, {}},
        {std::string(40, 'L'), true, false, {}},
    });
    const std::vector<String> expected{u"Bitmap Face", String(31, u'L'), u"Zt Box"};
    Ref<KeyedList> list = sortedList();
    listGdiFontFamilies(*list);
    EXPECT_EQ(keysOf(*list), expected);
    auto* bitmap = dynamic_cast<FontFamilyEntry*>(list->valueAt(0));
    auto* box = dynamic_cast<FontFamilyEntry*>(list->valueAt(2));
    ASSERT_TRUE(bitmap && box);
    EXPECT_FALSE(bitmap->scalable);
    EXPECT_TRUE(bitmap->fixedPitch);
    EXPECT_TRUE(box->scalable);
    EXPECT_FALSE(box->fixedPitch);
    // This releases the entries, so bitmap and box must not be used after it.
    list->clearReleasingValues(true);

    // The warm-up thread lists them the same way.
    Ref<FontWarmupThread> thread = runWarmup();
    ASSERT_TRUE(thread->result());
    EXPECT_EQ(keysOf(*thread->result()), expected);
}

TEST(FontWarmup, DirectWriteNamesLoseTrailingBlanksAndLongOnesAreLeftOut) {
    ASSERT_TRUE(isDirectWriteUsable());
    // Taken before the replacement below, while the real families are still listed; each made-up
    // family needs a real font behind it.
    const host::InstalledFont font = host::listFontFamilies().front().fonts.front();
    // Blanks are trimmed before the length is judged: 31 C's and three blanks make 34 characters,
    // but 31 remain and the name is kept. 32 B's are one too many, and a name of blanks alone
    // leaves nothing to list.
    ReplacedFamilies replaced({
        {"Trailing \t ", true, false, {font}},
        {std::string(31, 'A'), true, false, {font}},
        {std::string(32, 'B'), true, false, {font}},
        {std::string(31, 'C') + "   ", true, false, {font}},
        {"   ", true, false, {font}},
    });
    Ref<KeyedList> list = sortedList();
    EXPECT_TRUE(listDirectWriteFontFamilies(*list));
    EXPECT_EQ(keysOf(*list), (std::vector<String>{String(31, u'A'), String(31, u'C'), u"Trailing"}));
    // This lister supplies names alone, without the FontFamilyEntry values that GDI's provides.
    for (int32_t i = 0; i < list->count(); ++i) EXPECT_EQ(list->valueAt(i), nullptr);

    ReplacedFamilies none({});
    Ref<KeyedList> empty = sortedList();
    EXPECT_FALSE(listDirectWriteFontFamilies(*empty));
    EXPECT_EQ(empty->count(), 0);
}

// Sets the worker's flag while the first family is laid out, noting what the result held then.
std::vector<int32_t> familiesStarted;
// Stays -1 if the hook finds no result yet, which the comparison with the real count would reveal.
int32_t resultCountAtFirstFamily = -1;
void stopAtFirstFamily(FontWarmupThread* thread, int32_t family) {
    familiesStarted.push_back(family);
    resultCountAtFirstFamily = thread->result() ? thread->result()->count() : -1;
    thread->setFlagLocked();
}

TEST(FontWarmup, TheFlagStopsItBeforeTheNextFamilyWithTheResultSet) {
    familiesStarted.clear();
    // Set before the thread is made and removed after it has ended, so the worker sees one hook
    // throughout.
    setFontWarmupFamilyHook(stopAtFirstFamily);
    Ref<FontWarmupThread> thread = runWarmup();
    setFontWarmupFamilyHook(nullptr);
    ASSERT_TRUE(thread->result());
    // With a single family the thread would stop after it anyway, and the flag would prove
    // nothing.
    ASSERT_GE(thread->result()->count(), 2);
    EXPECT_EQ(familiesStarted, std::vector<int32_t>{0});
    // Equal counts show that the list was complete before the first layout began, so stopping
    // early costs no names.
    EXPECT_EQ(resultCountAtFirstFamily, thread->result()->count());
}

TEST(FontWarmup, SizeForAPixelHeight) {
    // The box font's height goes from 21 to 23 pixels between two sizes: 22 is not there, and the
    // size lands just below it. The size found first (23 pixels) is corrected downwards.
    struct Case {
        const Char* face;
        int32_t pixels;
        int32_t reached;
    };
    for (const Case& c : {Case{test::boxFace, 22, 21}, Case{test::boxFace, 21, 21}, Case{test::sansFace, 22, 22}}) {
        SCOPED_TRACE(utf16ToUtf8(c.face) + " " + std::to_string(c.pixels));
        // The 12 points are just the starting size; the result is checked by measuring the font
        // afresh at the size returned.
        const float size = fontSizeForPixelHeight(fontOf(c.face, 12), c.pixels);
        FontExtents extents;
        fontExtentsOfFont(extents, fontOf(c.face, size));
        EXPECT_EQ(extents.height, c.reached);
    }

    // A font that measures no height at all keeps its size.
    test::TempFolder folder;
    const std::string conf = folder.file("empty.conf");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(conf) << "<?xml version=\"1.0\"?><fontconfig></fontconfig>";
    ASSERT_TRUE(host::useFontConfiguration(conf.c_str()));
    const float kept = fontSizeForPixelHeight(fontOf(u"Zt Box Never Measured", 13.5f), 22);
    test::useTestFonts();
    EXPECT_EQ(kept, 13.5f);
}

} // namespace
} // namespace zt
