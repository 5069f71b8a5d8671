#include "platform/display/monitor_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/winsys/libraries.h"
#include "host/winsys/monitors.h"
#include "platform/display/monitor_calls.h"
#include "tests/support/null_driver.h"

namespace zt {
namespace {

using namespace host;

// The work area starts out equal to the bounds; a test that needs a smaller one sets workArea
// afterwards.
DisplayInfo display(RECT bounds, bool primary) {
    DisplayInfo d;
    d.bounds = d.workArea = bounds;
    d.primary = primary;
    return d;
}

// Two monitors side by side, A (primary) then B, each 1000 x 800.
const DisplayInfo monitorA = display({0, 0, 1000, 800}, true);
const DisplayInfo monitorB = display({1000, 0, 2000, 800}, false);

class MonitorListTest : public ::testing::Test {
protected:
    void SetUp() override { useDisplays({monitorA, monitorB}); }
    void TearDown() override {
        showAllLibraries();
        restart();
    }
    // A new list over these monitors, with the monitor calls bound again.
    static void useDisplays(std::vector<DisplayInfo> displays) {
        // The displays go in before the restart, since a list keeps the monitors it found when it
        // was made.
        test::nullDriver().setDisplays(std::move(displays));
        restart();
    }
    static void restart() {
        stopMonitorsModule();
        startMonitorsModule();
    }
    // Hidden names add up until TearDown, so two calls in a row leave both entry points hidden.
    static void hide(const char* entryPoint) {
        setProcedureHidden(u"user32.dll", entryPoint, true);
        restart();
    }

private:
    test::ScopedDisplayFacts saved_;
};

bool sameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// The parentheses around Rect keep the commas of the four edges from splitting the arguments of
// EXPECT_PRED2.
#define EXPECT_RECT(actual, ...) EXPECT_PRED2(sameRect, actual, (Rect{__VA_ARGS__}))

TEST_F(MonitorListTest, TheMonitorsOfTheSystem) {
    MonitorList* list = monitorList();
    EXPECT_EQ(monitorList(), list);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->index, 0);
    EXPECT_EQ(list->item(1)->index, 1);
    EXPECT_TRUE(list->item(0)->isPrimary());
    EXPECT_FALSE(list->item(1)->isPrimary());
    EXPECT_RECT(list->item(1)->rect(), 1000, 0, 2000, 800);
    EXPECT_RECT(monitorRectOf(list->item(1)->handle), 1000, 0, 2000, 800);
    // The system's handles must differ from this one, which marks the pseudo monitor used when the
    // entry points are absent.
    EXPECT_NE(list->item(0)->handle, primaryMonitorHandle);
    EXPECT_EQ(list->item(2), nullptr);
    EXPECT_EQ(list->item(-1), nullptr);
}

TEST_F(MonitorListTest, MonitorForRectTakesTheLargestShare) {
    enum Expected { none, onA, onB, first };
    struct Case {
        Rect rect;
        Expected expected;
    };
    // The larger overlap wins: 950 to 1100 puts 50 columns on A and 100 on B, so B is chosen. 900
    // to 1100 puts 100 on each, and the tie goes to the monitor that comes first in the list.
    const Case cases[] = {
        {{900, 0, 1100, 100}, first}, // equal halves
        {{950, 0, 1100, 100}, onB},       {{1500, 100, 1600, 200}, onB},
        {{-50, -50, 50, 50}, onA},                                      // partly outside every monitor
        {{-500, -500, -100, -100}, none}, {{2000, 0, 2100, 800}, none}, // touching B's right edge shares nothing
        {{10, 10, 10, 20}, none},                                       // empty
        {{20, 20, 10, 30}, none},                                       // inverted
    };
    // The second round swaps the list's order, so a tie settled by the primary flag or by the
    // leftmost position would fail: "first" then means B.
    for (bool bFirst : {false, true}) {
        if (bFirst) useDisplays({monitorB, monitorA});
        MonitorList* list = monitorList();
        Monitor* a = list->item(bFirst ? 1 : 0);
        Monitor* b = list->item(bFirst ? 0 : 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "B first " << bFirst << ": " << c.rect.left << "," << c.rect.top << " "
                                              << c.rect.right << "," << c.rect.bottom);
            Monitor* expected = c.expected == onA     ? a
                                : c.expected == onB   ? b
                                : c.expected == first ? list->item(0)
                                                      : nullptr;
            EXPECT_EQ(list->monitorForRect(c.rect), expected);
        }
    }
    // The null that monitorForRect can return may be passed on here and becomes the empty
    // rectangle.
    EXPECT_RECT(rectOfMonitor(nullptr), 0, 0, 0, 0);
    useDisplays({});
    EXPECT_EQ(monitorList()->count(), 0);
    EXPECT_EQ(monitorList()->monitorForRect({0, 0, 10, 10}), nullptr);
}

// Fails without calling the callback once, so the caller gets no monitor to build a union from.
BOOL failingEnumeration(HDC, const RECT*, MONITORENUMPROC, LPARAM) {
    return FALSE;
}

TEST_F(MonitorListTest, VirtualScreenIsTheUnionOfTheMonitors) {
    EXPECT_RECT(monitorList()->virtualScreenRect(), 0, 0, 2000, 800);
    // The middle monitor lies left of A and reaches above it: left -1280, top -200 and bottom 824
    // come from it, right 2000 from B.
    useDisplays({monitorA, display({-1280, -200, 0, 824}, false), monitorB});
    EXPECT_RECT(monitorList()->virtualScreenRect(), -1280, -200, 2000, 824);
    // When the enumeration fails, the desktop window stands in.
    enumDisplayMonitorsHook = failingEnumeration;
    // These are A's bounds, the primary monitor alone.
    EXPECT_RECT(monitorList()->virtualScreenRect(), 0, 0, 1000, 800);
}

TEST_F(MonitorListTest, FailedQueriesGiveTheEmptyRectangle) {
    EXPECT_RECT(monitorRectOf(0x777), 0, 0, 0, 0);
    // The list comes from the system's enumeration, but its handles mean nothing to the stand-in.
    hide("GetMonitorInfoA");
    MonitorList* list = monitorList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_RECT(list->item(0)->rect(), 0, 0, 0, 0);
    EXPECT_RECT(list->item(0)->workArea(), 0, 0, 0, 0);
    EXPECT_FALSE(list->item(0)->isPrimary());
    // Empty rectangles overlap nothing, so no monitor is chosen although the list holds two.
    EXPECT_EQ(list->monitorForRect({0, 0, 10, 10}), nullptr);
}

TEST_F(MonitorListTest, WithoutTheEntryPointsOnePseudoMonitorCoversThePrimaryScreen) {
    DisplayInfo primary = display({0, 0, 1280, 1024}, true);
    primary.workArea = {0, 0, 1280, 990};
    // B is listed first but is not primary, so the sizes below show that the pseudo monitor
    // follows the primary display, not the first one.
    useDisplays({monitorB, primary});
    hide("GetMonitorInfoA");
    hide("EnumDisplayMonitors");
    MonitorList* list = monitorList();
    ASSERT_EQ(list->count(), 1);
    Monitor* only = list->item(0);
    EXPECT_EQ(only->handle, primaryMonitorHandle);
    EXPECT_TRUE(only->isPrimary());
    EXPECT_RECT(only->rect(), 0, 0, 1280, 1024);
    EXPECT_RECT(only->workArea(), 0, 0, 1280, 990);
    EXPECT_RECT(list->virtualScreenRect(), 0, 0, 1280, 1024);

    MONITORINFOEXA info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(getMonitorInfoHook(primaryMonitorHandle, reinterpret_cast<MONITORINFO*>(&info)));
    EXPECT_EQ(std::string(info.szDevice), "DISPLAY");
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    info = {};
    info.cbSize = sizeof(MONITORINFO);
    info.szDevice[0] = 'x';
    ASSERT_TRUE(getMonitorInfoHook(primaryMonitorHandle, reinterpret_cast<MONITORINFO*>(&info)));
    EXPECT_EQ(info.szDevice[0], 'x');
    info.cbSize = 39;
    EXPECT_FALSE(getMonitorInfoHook(primaryMonitorHandle, reinterpret_cast<MONITORINFO*>(&info)));
    info.cbSize = sizeof(MONITORINFO);
    EXPECT_FALSE(getMonitorInfoHook(primaryMonitorHandle + 1, reinterpret_cast<MONITORINFO*>(&info)));
    EXPECT_FALSE(getMonitorInfoHook(primaryMonitorHandle, nullptr));
}

TEST_F(MonitorListTest, AHiddenLibraryIsNotLookedIn) {
    setLibraryHidden(u"user32", true);
    restart();
    EXPECT_EQ(user32Handle, 0u);
    ASSERT_EQ(monitorList()->count(), 1);
    EXPECT_EQ(monitorList()->item(0)->handle, primaryMonitorHandle);
}

TEST_F(MonitorListTest, ScreenFactsComeFromTheSystem) {
    DisplayInfo primary = display({0, 0, 1366, 768}, true);
    primary.workArea = {0, 0, 1366, 728};
    primary.refreshRate = 75;
    primary.bitsPerPixel = 16;
    useDisplays({primary});
    test::nullDriver().setCursorPos({12, -34});
    MonitorList* list = monitorList();
    EXPECT_EQ(list->refreshRate(), 75);
    EXPECT_EQ(list->colorDepth(), 16);
    EXPECT_EQ(list->screenSize().width, 1366);
    EXPECT_EQ(list->screenSize().height, 768);
    EXPECT_RECT(list->primaryWorkArea(), 0, 0, 1366, 728);
    EXPECT_EQ(list->cursorPos(), (POINT{12, -34}));
}

TEST_F(MonitorListTest, TheDpiIsReadOnce) {
    DisplayInfo primary = monitorA;
    primary.dpi = 120;
    useDisplays({primary});
    MonitorList* list = monitorList();
    EXPECT_EQ(list->screenDpi().x, 120);
    EXPECT_EQ(list->screenDpi().y, 120);
    primary.dpi = 144;
    // setDisplays is called without a restart on purpose: useDisplays would make a new list, which
    // would read 144 and hide the difference.
    test::nullDriver().setDisplays({primary});
    // The screen query follows the system; the list keeps what it read.
    EXPECT_EQ(screenDpi().x, 144);
    EXPECT_EQ(screenDpi().y, 144);
    EXPECT_EQ(list->screenDpi().x, 120);
    EXPECT_EQ(list->screenDpi().y, 120);
}

TEST_F(MonitorListTest, KeepDisplayOnAsksOnlyForChangesAndAgainAfterARefusal) {
    NullDriver& driver = test::nullDriver();
    driver.clearCalls();
    MonitorList* list = monitorList();
    list->setKeepDisplayOn(true);
    list->setKeepDisplayOn(true);
    EXPECT_TRUE(list->keepDisplayOn());
    list->setKeepDisplayOn(false);
    EXPECT_FALSE(list->keepDisplayOn());
    driver.setKeepDisplayOnRefused(true);
    list->setKeepDisplayOn(true);
    EXPECT_FALSE(list->keepDisplayOn());
    driver.setKeepDisplayOnRefused(false);
    list->setKeepDisplayOn(true);
    EXPECT_TRUE(list->keepDisplayOn());
    list->setKeepDisplayOn(true);
    // Six requests reach the driver as four calls: on, off, the refused on, and the on after it.
    // The two repeated requests match the stored state and send nothing; the refusal leaves that
    // state off, which is why the next request is sent.
    EXPECT_EQ(driver.calls(),
              (std::vector<std::string>{"keepDisplayOn 1", "keepDisplayOn 0", "keepDisplayOn 1", "keepDisplayOn 1"}));
}

} // namespace
} // namespace zt
