/*
 * Checks how a window's type, options, state, visibility and topmost flag turn into style bits,
 * where a new window is placed by default, and how the state of a live window is read back. The
 * style cases are plain calculations with expected bit patterns; the placement test needs a real
 * window and walks it through a sequence of shows in which each step builds on the one before.
 */
#include "platform/windows/win32/window_styles.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "host/winsys/windows.h"
#include "tests/platform/windows/test_window_class.h"
#include "tests/platform/windows/win32/backend_fixture.h"
#include "tests/support/null_driver.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using namespace host;

TEST(WindowStyles, EachTypeWithItsOptions) {
    struct Case {
        int32_t type;
        int32_t options;
        uint32_t style;
        uint32_t exStyle;
    };
    // Every window is a control parent; options 7 are the system menu with both boxes, 15 adds
    // context help.
    const Case cases[] = {
        {0, 15, 0x80000000, 0x10000}, {1, 0, 0x06C40000, 0x10100}, {1, 7, 0x06CF0000, 0x10100},
        {1, 15, 0x06CF0000, 0x10500}, {1, 6, 0x06C40000, 0x10100}, // the boxes need the system menu
        {2, 7, 0x06CF0000, 0x10180},  {3, 3, 0x06CE0000, 0x10180}, {4, 15, 0x80800000, 0x10100},
        {5, 7, 0x00CA0000, 0x10100}, // no maximise box
        {6, 7, 0x00C80000, 0x10100}, // no boxes
    };
    // Type 5 with options 7, for example, keeps 7 & 11 = 3, the system menu and the minimise box,
    // which gives 0x00CA0000.
    for (const Case& c : cases) {
        // The backend passes a type only the options that type has.
        const WindowStyles s = windowStyleForKind(0, c.type, windowOptionsForType(c.type, c.options), false, false);
        EXPECT_EQ(s, (WindowStyles{c.style, c.exStyle})) << c.type << " " << c.options;
    }
    // Asking for all four options returns the ones the type has: 11 is 1 + 2 + 8, without the
    // maximise box, and 9 also lacks the minimise box.
    EXPECT_EQ(windowOptionsForType(0, 15), 0);
    EXPECT_EQ(windowOptionsForType(3, 15), 15);
    EXPECT_EQ(windowOptionsForType(4, 15), 0);
    EXPECT_EQ(windowOptionsForType(5, 15), 11);
    EXPECT_EQ(windowOptionsForType(6, 15), 9);
}

TEST(WindowStyles, StateVisibilityAndTopmost) {
    // Type 0 starts from 0x80000000. State 1 adds the minimised bit 0x20000000, state 2 the
    // maximised bit 0x01000000, and state 3 both; visible adds 0x10000000 and topmost 0x8 in the
    // extended style.
    EXPECT_EQ(windowStyleForKind(1, 0, 0, true, true), (WindowStyles{0xB0000000, 0x10008}));
    EXPECT_EQ(windowStyleForKind(2, 0, 0, false, false), (WindowStyles{0x81000000, 0x10000}));
    EXPECT_EQ(windowStyleForKind(3, 0, 0, false, false), (WindowStyles{0xA1000000, 0x10000}));
    // The values just outside the known types 0 to 6.
    for (int32_t unknown : {-1, 7})
        EXPECT_ASSERTION(windowStyleForKind(0, unknown, 0, false, false), "unknown window type");
}

TEST(WindowStyles, TheDefaultRectangleIsThreeQuartersOfTheWorkAreaCentred) {
    test::ScopedDisplayFacts facts;
    // The null driver's work area (0, 0, 1920, 1040) and frame (8, 8, caption 23).
    EXPECT_EQ(test::rectText(defaultWindowRect()), test::rectText(Rect{243, 124, 243 + 1434, 124 + 791}));
    host::DisplayInfo display;
    // A work area away from (0, 0) shows that its origin is added to the centred position: (1000 -
    // 744) / 2 = 128 and (800 - 611) / 2 = 94, rounded down.
    display.workArea = {100, 50, 1100, 850};
    test::nullDriver().setDisplays({display});
    // (1000 - 8) * 3 / 4 = 744, (800 - 8 + 23) * 3 / 4 = 611.
    EXPECT_EQ(test::rectText(defaultWindowRect()),
              test::rectText(Rect{100 + 128, 50 + 94, 100 + 128 + 744, 50 + 94 + 611}));
}

TEST(WindowStyles, PlacementStates) {
    // Static, so the class is registered once even if the test is repeated in the same process.
    static const ATOM atom = test::registerTestClass(u"PlacementStateWindow", DefWindowProcW);
    (void)atom;
    const HWND window = CreateWindowExW(0, u"PlacementStateWindow", u"", WS_CAPTION, 0, 0, 100, 100, 0, 0, 0, nullptr);
    EXPECT_EQ(placementStateOf(window), 0);
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    EXPECT_EQ(placementStateOf(window), 1);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    EXPECT_EQ(placementStateOf(window), 2);
    // Minimised from maximised, it restores to maximised.
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(placementStateOf(window), 3);
    ShowWindow(window, SW_RESTORE);
    // One restore undoes only the minimising.
    EXPECT_EQ(placementStateOf(window), 2);
    DestroyWindow(window);
}

} // namespace
} // namespace zt
