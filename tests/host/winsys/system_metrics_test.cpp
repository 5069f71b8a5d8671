/*
 * Checks the read side of system metrics and colours, and the one parameter that keeps state, the
 * screen saver flag. Display facts are fed to the null driver and locale facts to the environment,
 * then read back through the public calls. The answers must follow each change, so nothing may be
 * remembered from an earlier query.
 */
#include "host/winsys/system_metrics.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(work, (RECT{0, 0, 1920, 1040}));

    // The primary display comes second in the list, so picking the first entry would report the
    // wrong screen size.
    DisplayInfo side;
    side.primary = false;
    side.bounds = {-1024, 0, 0, 768};
    DisplayInfo primary;
    primary.bounds = {0, 0, 2560, 1440};
    // The work area is narrower than the bounds, 2500 against 2560, so the two cannot be confused.
    primary.workArea = {0, 0, 2500, 1440};
    zt::test::nullDriver().setDisplays({side, primary});
    zt::test::nullDriver().setFrameMetrics({4, 5, 30});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 2560);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1440);
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CYFRAME), 5);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 30);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work, (RECT{0, 0, 2500, 1440}));
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETWORKAREA, 0, nullptr, 0));
    // The buffer is valid here, so the failure is about the action number alone.
    EXPECT_FALSE(SystemParametersInfoW(41, 0, &work, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetSystemMetrics(9999), 0);
}

TEST(SystemMetrics, LocaleFlagsFollowTheSystemCodePageAndTheLanguage) {
    const char* lang = std::getenv("LANG");
    // The text is copied before setenv is called, since that may invalidate what getenv returned.
    const std::optional<std::string> saved = lang ? std::optional<std::string>(lang) : std::nullopt;
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    struct Case {
        const char* lang;
        int32_t dbcs;
        int32_t mideast;
    };
    // Korean is double-byte only without the UTF-8 suffix, while the Middle East flag ignores the
    // suffix.
    for (const Case& c : {Case{"ko_KR", 1, 0}, Case{"ko_KR.UTF-8", 0, 0}, Case{"he_IL.UTF-8", 0, 1},
                          Case{"fa_IR", 0, 1}, Case{"en_US", 0, 0}}) {
        SCOPED_TRACE(c.lang);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(GetSystemMetrics(SM_DBCSENABLED), c.dbcs);
        EXPECT_EQ(GetSystemMetrics(SM_MIDEASTENABLED), c.mideast);
    }
    // A variable that was unset is removed again, not left as an empty string.
    if (saved)
        ::setenv("LANG", saved->c_str(), 1);
    else
        ::unsetenv("LANG");
}

TEST(SystemParameters, ScreenSaverRunningIsKeptAndAnswersThePreviousState) {
    const ScreenSaverRunningRecord before = screenSaverRunningRecord();
    // A value the call never stores, so a result of FALSE must have been written by it.
    BOOL previous = -1;
    EXPECT_TRUE(SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, 1, &previous, 0));
    EXPECT_EQ(previous, FALSE);
    EXPECT_TRUE(SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, 1, nullptr, 0));
    EXPECT_TRUE(screenSaverRunningRecord().running);
    EXPECT_TRUE(SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, 0, &previous, 0));
    EXPECT_EQ(previous, TRUE);
    EXPECT_FALSE(screenSaverRunningRecord().running);
    // Two requests to set and one to clear; the repeated set counts too.
    EXPECT_EQ(screenSaverRunningRecord().requests, before.requests + 3);
}

TEST(SystemColors, ButtonFaceAndTheEndOfTheTable) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xF0F0F0u);
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), 0u);
    EXPECT_EQ(GetSysColor(13), 0xD77800u); // highlight: red 0, green 120, blue 215
    EXPECT_EQ(GetSysColor(31), 0u);
    // Negative indices must be caught as well as those past the end.
    EXPECT_EQ(GetSysColor(-1), 0u);
}

} // namespace
} // namespace host
