/*
 * Checks EnumFontFamiliesW against the list of installed families. The tests collect reports
 * through enumerate, which hands the address of an Enumeration to the callback as its LPARAM;
 * record appends one entry per call, and its return value decides whether the walk goes on. The
 * family list outlives a single test, so the test that replaces it must put the configured one
 * back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/gdi/fonts.h"
#include "host/gdi/fonts/font_matching.h"
#include "tests/host/gdi/fonts/font_fixture.h"

namespace host {
namespace {

struct Reported {
    std::u16string face;
    std::u16string fullName;
    uint8_t pitch = 0;
    uint8_t metricsPitch = 0;
    DWORD type = 0;
};

struct Enumeration {
    std::vector<Reported> families;
    // The callback answers 0 (stop) once this many were reported.
    std::size_t stopAfter = 0;
};

int32_t record(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data) {
    auto& e = *reinterpret_cast<Enumeration*>(data);
    // Valid because the LOGFONTW is the first member of the ENUMLOGFONTW that the enumeration
    // passes; the full name lies behind it.
    const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
    const auto* newMetrics = static_cast<const NEWTEXTMETRICW*>(metrics);
    e.families.push_back(
        {font->lfFaceName, full->elfFullName, font->lfPitchAndFamily, newMetrics->tmPitchAndFamily, type});
    // The entry is already counted here, so a stopAfter of 0 never matches and the walk runs to
    // its end. The 7 is a non-zero value that the tests can recognise in the enumeration's own
    // answer.
    return e.families.size() == e.stopAfter ? 0 : 7;
}

Enumeration enumerate(const char16_t* family = nullptr, std::size_t stopAfter = 0, int32_t* answer = nullptr) {
    Enumeration e;
    e.stopAfter = stopAfter;
    ScreenContext screen;
    const int32_t result = EnumFontFamiliesW(screen.dc, family, record, reinterpret_cast<LPARAM>(&e));
    if (answer) *answer = result;
    return e;
}

// Points into e.families, so e must outlive the result. Null if the face was not reported; the
// first entry wins among duplicates.
const Reported* find(const Enumeration& e, std::u16string_view face) {
    for (const Reported& r : e.families)
        if (r.face == face) return &r;
    return nullptr;
}

TEST(FontFamilies, EveryFamilyOfTheConfigurationOnceWithItsPitch) {
    int32_t answer = 0;
    const Enumeration e = enumerate(nullptr, 0, &answer);
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(e.families.size(), listFontFamilies().size());
    const Reported* box = find(e, zt::test::boxFace);
    const Reported* mono = find(e, zt::test::monoFace);
    ASSERT_TRUE(box && mono);
    EXPECT_EQ(box->type, TRUETYPE_FONTTYPE);
    EXPECT_EQ(box->pitch, VARIABLE_PITCH);
    // In tmPitchAndFamily a set TMPF_FIXED_PITCH means variable pitch, so the box font has the bit
    // and the mono font lacks it.
    EXPECT_EQ(box->metricsPitch, TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE);
    EXPECT_EQ(box->fullName, zt::test::boxFace);
    EXPECT_EQ(mono->pitch, FIXED_PITCH);
    EXPECT_EQ(mono->metricsPitch, TMPF_VECTOR | TMPF_TRUETYPE);
}

TEST(FontFamilies, TheCallbacksZeroStopsAndANameEnumeratesThatFamily) {
    int32_t answer = 1;
    EXPECT_EQ(enumerate(nullptr, 2, &answer).families.size(), 2u);
    EXPECT_EQ(answer, 0);
    const Enumeration named = enumerate(u"zt BOX");
    ASSERT_EQ(named.families.size(), 1u);
    EXPECT_EQ(named.families[0].face, zt::test::boxFace);
    EXPECT_TRUE(enumerate(u"Zt Box Missing", 0, &answer).families.empty());
    // Still 0 from the stopped walk until this call, so the 1 is what an enumeration without any
    // callback answers.
    EXPECT_EQ(answer, 1);
    ScreenContext screen;
    EXPECT_EQ(EnumFontFamiliesW(screen.dc, nullptr, nullptr, 0), 0);
}

TEST(FontFamilies, AReplacedListIsReportedAsItStandsWithLongNamesCut) {
    // 40 letters are too many for the face name, which holds 31 and a terminator, but fit the full
    // name.
    const std::string longName(40, 'L');
    replaceFontFamilies(std::vector<InstalledFamily>{
        {"@Vertical", true, false, {}},
        {"Twice", true, true, {}},
        {"Twice", true, true, {}},
        {longName, true, false, {}},
        {"Bitmap", false, false, {}},
    });
    const Enumeration e = enumerate();
    // Restored ahead of the assertions, since a failing ASSERT leaves the test at once and would
    // let later tests see the replaced list.
    replaceFontFamilies(std::nullopt);
    ASSERT_EQ(e.families.size(), 5u);
    EXPECT_EQ(e.families[0].face, u"@Vertical");
    EXPECT_EQ(e.families[1].face, u"Twice");
    EXPECT_EQ(e.families[2].face, u"Twice");
    EXPECT_EQ(e.families[2].pitch, FIXED_PITCH);
    EXPECT_EQ(e.families[3].face, std::u16string(LF_FACESIZE - 1, u'L'));
    EXPECT_EQ(e.families[3].fullName, std::u16string(40, u'L'));
    EXPECT_EQ(e.families[4].type, RASTER_FONTTYPE);
    EXPECT_EQ(e.families[4].metricsPitch, TMPF_FIXED_PITCH);
    EXPECT_EQ(enumerate().families.size(), listFontFamilies().size());
}

} // namespace
} // namespace host
