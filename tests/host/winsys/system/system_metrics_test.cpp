/*
 * Checks system metrics, system parameters and system colours against the null display driver and
 * the process environment. Screen, frame and DPI facts are changed on the driver and then asked
 * for again, so an answer remembered from an earlier call would fail. Non-client metrics and
 * colours also have a settable side: a value set by the program replaces the default until
 * resetNonClientMetrics or resetSysColors is called. That state is shared by the whole process, so
 * the tests that set it also reset it before they end.
 */
#include "host/winsys/system_metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "host/kernel/errors.h"
#include "host/kernel/locale.h"
#include "tests/support/null_driver.h"

namespace host {
namespace {

TEST(SystemMetrics, ScreenAndFrameComeFromTheDriver) {
    zt::test::ScopedDisplayFacts saved;
    // The null driver's defaults.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 8);
    EXPECT_EQ(GetSystemMetrics(SM_CYFRAME), 8);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    // The default work area is 40 pixels shorter than the 1080-pixel screen, so an answer taken
    // from the screen bounds would fail here.
    EXPECT_EQ(work, (RECT{0, 0, 1920, 1040}));

    // The secondary display lies left of the origin and is listed first, so taking the first
    // display instead of the primary one would give 1024 by 768.
    DisplayInfo side;
    side.primary = false;
    side.bounds = {-1024, 0, 0, 768};
    DisplayInfo primary;
    primary.bounds = {0, 0, 2560, 1440};
    primary.workArea = {0, 0, 2500, 1440};
    zt::test::nullDriver().setDisplays({side, primary});
    // Three different values, so that mixing up frame width, frame height and caption height
    // shows.
    zt::test::nullDriver().setFrameMetrics({4, 5, 30});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 2560);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1440);
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CYFRAME), 5);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 30);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work, (RECT{0, 0, 2500, 1440}));
    // With no rectangle to fill, the query must fail and not write.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETWORKAREA, 0, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfoW(9999, 0, &work, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // An unknown metric answers 0, the same as a metric whose value really is 0.
    EXPECT_EQ(GetSystemMetrics(9999), 0);
}

// Under POSIX rules LC_ALL and LC_MESSAGES take precedence over LANG, so both are cleared before
// LANG can decide the outcome.
TEST(SystemMetrics, LocaleFlagsFollowTheSystemCodePageAndTheLanguage) {
    const char* lang = std::getenv("LANG");
    // Copied into a string because a later setenv may invalidate the pointer from getenv. The
    // optional keeps an unset variable apart from an empty one.
    const std::optional<std::string> saved = lang ? std::optional<std::string>(lang) : std::nullopt;
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    struct Case {
        const char* lang;
        int32_t dbcs;
        int32_t mideast;
    };
    // The codeset suffix decides the double-byte flag: ko_KR alone gives 1, ko_KR.UTF-8 gives 0.
    // The Middle East flag depends on the language only, so it is 1 for he_IL.UTF-8 and for fa_IR
    // without a suffix.
    for (const Case& c : {Case{"ko_KR", 1, 0}, Case{"ko_KR.UTF-8", 0, 0}, Case{"he_IL.UTF-8", 0, 1},
                          Case{"fa_IR", 0, 1}, Case{"en_US", 0, 0}}) {
        SCOPED_TRACE(c.lang);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(GetSystemMetrics(SM_DBCSENABLED), c.dbcs);
        EXPECT_EQ(GetSystemMetrics(SM_MIDEASTENABLED), c.mideast);
    }
    if (saved)
        ::setenv("LANG", saved->c_str(), 1);
    else
        ::unsetenv("LANG");
}

TEST(SystemParameters, ScreenSaverRunningIsKeptAndAnswersThePreviousState) {
    // The request count runs on for the whole process, so it is compared with a starting value and
    // not with zero.
    const ScreenSaverRunningRecord before = screenSaverRunningRecord();
    // Neither TRUE nor FALSE, so the check below proves that the call wrote the old state.
    BOOL previous = -1;
    EXPECT_TRUE(SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, 1, &previous, 0));
    EXPECT_EQ(previous, FALSE);
    // The previous state is optional. This repeat changes nothing but still counts as a request,
    // which is why the total rises by 3.
    EXPECT_TRUE(SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, 1, nullptr, 0));
    EXPECT_TRUE(screenSaverRunningRecord().running);
    EXPECT_TRUE(SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, 0, &previous, 0));
    EXPECT_EQ(previous, TRUE);
    EXPECT_FALSE(screenSaverRunningRecord().running);
    EXPECT_EQ(screenSaverRunningRecord().requests, before.requests + 3);
}

TEST(SystemParameters, NonClientMetricsInBothFormsFollowTheDpiUntilSet) {
    zt::test::ScopedDisplayFacts saved;
    NONCLIENTMETRICSW wide{};
    wide.cbSize = sizeof wide;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof wide, &wide, 0));
    EXPECT_EQ(wide.iCaptionHeight, 22);
    EXPECT_EQ(wide.iScrollWidth, 17);
    EXPECT_EQ(wide.iPaddedBorderWidth, 4);
    EXPECT_EQ(wide.lfMessageFont.lfHeight, -12); // 9 points at 96 DPI
    EXPECT_EQ(wide.lfMessageFont.lfWeight, FW_NORMAL);
    EXPECT_EQ(std::u16string(wide.lfMessageFont.lfFaceName), u"sans-serif");
    EXPECT_EQ(std::u16string(wide.lfMenuFont.lfFaceName), u"sans-serif");

    DisplayInfo large;
    // 144 DPI is 1.5 times 96, so the 9-point font goes from -12 to 9 * 144 / 72 = 18, negative
    // because it is a character height.
    large.dpi = 144;
    zt::test::nullDriver().setDisplays({large});
    NONCLIENTMETRICSA narrow{};
    narrow.cbSize = sizeof narrow;
    // The caller's cbSize is what identifies the record form, so the layout has to match to the
    // byte.
    static_assert(sizeof narrow == 344);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof narrow, &narrow, 0));
    EXPECT_EQ(narrow.lfMessageFont.lfHeight, -18);
    // The half pixel is rounded up.
    EXPECT_EQ(narrow.iScrollWidth, 26); // 17 * 1.5 = 25.5
    EXPECT_STREQ(narrow.lfMessageFont.lfFaceName, "sans-serif");

    // The older record without the padded border; sizes of neither form fail.
    NONCLIENTMETRICSA older{};
    older.cbSize = sizeof older - 4;
    // A marker in the field that lies beyond the stated size. It must survive, because the call
    // may write only cbSize bytes.
    older.iPaddedBorderWidth = -7;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, older.cbSize, &older, 0));
    EXPECT_EQ(older.iPaddedBorderWidth, -7);
    EXPECT_EQ(older.lfMessageFont.lfHeight, -18);
    // Zero, one byte less than the narrow record, and the size of the wide record, which the
    // narrow call must not accept.
    for (UINT size : {0u, 343u, 504u}) {
        NONCLIENTMETRICSA bad{};
        bad.cbSize = size;
        EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, size, &bad, 0));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, nullptr, 0));

    // Set values stay whatever the DPI does, until reset.
    wide.lfMessageFont.lfHeight = -30;
    wide.lfMessageFont.lfItalic = 1;
    std::u16string face = u"Zt Box";
    std::copy(face.begin(), face.end() + 1, wide.lfMessageFont.lfFaceName);
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof wide, &wide, 0));
    // Back to a default display. A stored height that was still scaled by DPI would not come back
    // as -30.
    zt::test::nullDriver().setDisplays({DisplayInfo{}});
    // Set through the wide call and read through the narrow one: both forms draw on the same
    // stored values.
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof narrow, &narrow, 0));
    EXPECT_EQ(narrow.lfMessageFont.lfHeight, -30);
    EXPECT_EQ(narrow.lfMessageFont.lfItalic, 1);
    EXPECT_STREQ(narrow.lfMessageFont.lfFaceName, "Zt Box");
    EXPECT_FALSE(SystemParametersInfoA(SPI_SETNONCLIENTMETRICS, sizeof narrow, &narrow, 0));
    // After the reset the height is derived from the DPI again, which gives -12 on the default
    // display.
    resetNonClientMetrics();
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof narrow, &narrow, 0));
    EXPECT_EQ(narrow.lfMessageFont.lfHeight, -12);
}

TEST(SystemColors, SetColorsAreReadBackUntilReset) {
    const int32_t indices[] = {COLOR_BTNFACE, COLOR_BTNTEXT};
    const DWORD colors[] = {0x00123456, 0xFF654321};
    EXPECT_TRUE(SetSysColors(2, indices, colors));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x123456u);
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), 0x654321u); // the high byte is not a colour
    // Index 31 is past the end of the table, and one such entry fails the whole call even though
    // the first index is valid.
    const int32_t beyond[] = {COLOR_BTNFACE, 31};
    EXPECT_FALSE(SetSysColors(2, beyond, colors));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x123456u); // nothing changed
    // Needed for the tests that follow as well, since they expect the default button colours.
    resetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xF0F0F0u);
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), 0u);
}

TEST(SystemColors, ButtonFaceAndTheEndOfTheTable) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xF0F0F0u);
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), 0u);
    // Colours are stored as 0x00BBGGRR, so 0xD7 is blue, 0x78 is green and the lowest byte is red.
    EXPECT_EQ(GetSysColor(13), 0xD77800u); // highlight: red 0, green 120, blue 215
    // Indices outside the table answer 0, which is also the value of black, as for COLOR_BTNTEXT
    // above.
    EXPECT_EQ(GetSysColor(31), 0u);
    EXPECT_EQ(GetSysColor(-1), 0u);
}

} // namespace
} // namespace host
