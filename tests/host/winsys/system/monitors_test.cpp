/*
 * Runs the monitor functions against a null driver that reports two displays. Enumeration calls
 * back once for each monitor that meets the clip, and the handles collected there are what
 * GetMonitorInfoA takes, so the tests enumerate before they ask for details. The last test looks
 * up the same functions through the table of libraries.
 */
#include "host/winsys/monitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/kernel/errors.h"
#include "host/winsys/libraries.h"
#include "tests/support/null_driver.h"

namespace host {
namespace {

// A primary monitor on the left and a second one above its right half, with its own work area.
std::vector<DisplayInfo> twoMonitors() {
    // This one keeps the defaults of DisplayInfo, which the tests expect to be a primary display
    // of 1920 by 1080 at the origin. The other is 800 by 600 and touches it only at the corner
    // (1920, 0).
    DisplayInfo left;
    DisplayInfo upper;
    upper.bounds = {1920, -600, 2720, 0};
    upper.workArea = {1920, -600, 2720, -40};
    upper.primary = false;
    // Longer than the 32 characters of szDevice, so the reported name is cut to 31 and a
    // terminator.
    upper.deviceName = std::string(40, 'n');
    return {left, upper};
}

struct Seen {
    HMONITOR monitor;
    RECT rect;
};

BOOL collect(HMONITOR monitor, HDC, RECT* rect, LPARAM data) {
    // The LPARAM carries the address of the caller's vector. The rectangle is copied, so nothing
    // depends on the pointer after the callback returns.
    reinterpret_cast<std::vector<Seen>*>(data)->push_back({monitor, *rect});
    return TRUE;
}

BOOL stopAtFirst(HMONITOR monitor, HDC dc, RECT* rect, LPARAM data) {
    collect(monitor, dc, rect, data);
    return FALSE;
}

class Monitors : public ::testing::Test {
protected:
    void SetUp() override { zt::test::nullDriver().setDisplays(twoMonitors()); }
    // The entry point test leaves user32 hidden, which would carry over into later tests.
    void TearDown() override { showAllLibraries(); }
    zt::test::ScopedDisplayFacts saved_;
};

TEST_F(Monitors, EnumerationAndInfoFollowTheDriver) {
    std::vector<Seen> seen;
    ASSERT_TRUE(EnumDisplayMonitors(0, nullptr, collect, reinterpret_cast<LPARAM>(&seen)));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].rect, (RECT{1920, -600, 2720, 0}));

    MONITORINFOEXA info{};
    // The size tells the function which record it was given, so it must be set before each call;
    // clearing the record below clears it too.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(seen[1].monitor, reinterpret_cast<MONITORINFO*>(&info)));
    EXPECT_EQ(info.rcWork, (RECT{1920, -600, 2720, -40}));
    EXPECT_EQ(info.dwFlags, 0u);
    EXPECT_EQ(std::string(info.szDevice), std::string(31, 'n'));
    // The basic record leaves what follows it alone.
    info = {};
    info.cbSize = sizeof(MONITORINFO);
    info.szDevice[0] = 'x';
    ASSERT_TRUE(GetMonitorInfoA(seen[0].monitor, reinterpret_cast<MONITORINFO*>(&info)));
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_EQ(info.rcMonitor, (RECT{0, 0, 1920, 1080}));
    EXPECT_EQ(info.szDevice[0], 'x');

    // Only the two exact sizes are accepted: 40 for the basic record and 72 with the 32 byte name.
    // These values lie below, between and above them.
    for (DWORD size : {0u, 39u, 41u, 76u}) {
        info.cbSize = size;
        EXPECT_FALSE(GetMonitorInfoA(seen[0].monitor, reinterpret_cast<MONITORINFO*>(&info))) << size;
    }
    info.cbSize = sizeof(MONITORINFO);
    EXPECT_FALSE(GetMonitorInfoA(seen[1].monitor + 1, reinterpret_cast<MONITORINFO*>(&info)));
    EXPECT_FALSE(GetMonitorInfoA(0x12340042, reinterpret_cast<MONITORINFO*>(&info)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Monitors, ClipRectangleAndAStoppingCallback) {
    std::vector<Seen> seen;
    // The clip spans x 1900 to 2100 and y -100 to 50. The first monitor keeps its last 20 columns
    // and top 50 rows, and the second keeps 180 columns and its bottom 100 rows.
    const RECT clip{1900, -100, 2100, 50};
    ASSERT_TRUE(EnumDisplayMonitors(0, &clip, collect, reinterpret_cast<LPARAM>(&seen)));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].rect, (RECT{1900, 0, 1920, 50}));
    EXPECT_EQ(seen[1].rect, (RECT{1920, -100, 2100, 0}));
    seen.clear();
    const RECT outside{5000, 5000, 5100, 5100};
    // Meeting no monitor is still a success; the callback is just not called.
    EXPECT_TRUE(EnumDisplayMonitors(0, &outside, collect, reinterpret_cast<LPARAM>(&seen)));
    EXPECT_TRUE(seen.empty());
    // A callback that returns FALSE ends the enumeration and makes the whole call return FALSE,
    // with one monitor seen.
    EXPECT_FALSE(EnumDisplayMonitors(0, nullptr, stopAtFirst, reinterpret_cast<LPARAM>(&seen)));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(EnumDisplayMonitors(0, nullptr, nullptr, 0));
    // A device context other than 0 is refused.
    EXPECT_FALSE(EnumDisplayMonitors(0x10000, nullptr, collect, reinterpret_cast<LPARAM>(&seen)));
}

TEST_F(Monitors, EntryPointsOfTheLinkedWindowSystemLibrary) {
    // The window system is there without being loaded.
    HMODULE user = GetModuleHandleW(u"USER32.DLL");
    ASSERT_NE(user, 0u);
    // The table gives out the address of the linked function itself, so a direct call and a
    // looked-up call run the same code.
    EXPECT_EQ(GetProcAddress(user, "GetMonitorInfoA"), reinterpret_cast<FARPROC>(&GetMonitorInfoA));
    EXPECT_EQ(GetProcAddress(user, "EnumDisplayMonitors"), reinterpret_cast<FARPROC>(&EnumDisplayMonitors));
    // Freeing it more often than it was loaded leaves it loaded.
    EXPECT_TRUE(FreeLibrary(user));
    EXPECT_EQ(GetModuleHandleW(u"user32"), user);
    setProcedureHidden(u"user32", "GetMonitorInfoA", true);
    // Hiding also affects a handle obtained earlier, because the entry is looked up again at each
    // call.
    EXPECT_EQ(GetProcAddress(user, "GetMonitorInfoA"), nullptr);
    setLibraryHidden(u"user32.dll", true);
    EXPECT_EQ(GetModuleHandleW(u"user32"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // Libraries that are not linked are only there once loaded.
    EXPECT_EQ(GetModuleHandleW(u"dwmapi"), 0u);
}

} // namespace
} // namespace host
