/*
 * Checks the pixel stores behind top-level windows against the null driver: when a window has one
 * and of what size, which part of it a window or its child may draw into, and which rectangles
 * reach the driver when it is presented. Each test makes its own probe windows, and the expected
 * numbers follow from their rectangles.
 */
#include "host/winsys/window_stores.h"

#include <gtest/gtest.h>

#include "host/winsys/windows.h"
#include "tests/host/winsys/probe.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

TEST_F(Windows, VisibleTopLevelWindowsHaveAStoreOfTheirSize) {
    HWND window = createProbe(WS_POPUP, 0, {10, 10, 50, 40});
    EXPECT_EQ(windowStorePixels(window).pixels, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    StorePixels store = windowStorePixels(window);
    ASSERT_NE(store.pixels, nullptr);
    EXPECT_EQ(store.width, 40);
    EXPECT_EQ(store.height, 30);
    store.pixels[0] = 0x11223344;
    // Index 39 ends the first row of 40, a column the 20 wide store no longer has.
    store.pixels[39] = 0x55;
    // A new size keeps the pixels both sizes share, and the new ones are 0.
    SetWindowPos(window, 0, 0, 0, 20, 35, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const WindowStore copy = copyWindowStore(window);
    ASSERT_EQ(copy.width, 20);
    ASSERT_EQ(copy.height, 35);
    EXPECT_EQ(copy.pixels[0], 0x11223344u);
    // The last pixel of row 34, below the 30 rows the old store had.
    EXPECT_EQ(copy.pixels[20 * 34 + 19], 0u);
    ShowWindow(window, SW_HIDE);
    EXPECT_EQ(windowStorePixels(window).pixels, nullptr);
    // A layered window keeps its image while hidden.
    SetWindowLongPtrW(window, GWL_EXSTYLE, WS_EX_LAYERED);
    EXPECT_NE(windowStorePixels(window).pixels, nullptr);
    DestroyWindow(window);
}

TEST_F(Windows, ChildrenDrawIntoTheirTopLevelWindowsStore) {
    HWND top = createProbe(WS_CAPTION | WS_VISIBLE, 0, {100, 100, 300, 200});
    HWND child = createProbe(WS_CHILD | WS_VISIBLE, top, {170, 10, 230, 40});
    DrawingArea area;
    ASSERT_TRUE(windowDrawingArea(child, false, area));
    EXPECT_EQ(area.topLevel, top);
    // The child starts 8 + 170 across and 8 + 23 + 10 down; it is cut to the parent's client area.
    EXPECT_EQ(area.origin, (POINT{178, 41}));
    EXPECT_EQ(area.reach, (RECT{178, 41, 192, 71}));
    // With true the area is the whole window, frame included; with false it is the client area,
    // which ends at 200 - 8 and 100 - 8.
    ASSERT_TRUE(windowDrawingArea(top, true, area));
    EXPECT_EQ(area.origin, (POINT{0, 0}));
    EXPECT_EQ(area.reach, (RECT{0, 0, 200, 100}));
    ASSERT_TRUE(windowDrawingArea(top, false, area));
    EXPECT_EQ(area.origin, (POINT{8, 31}));
    EXPECT_EQ(area.reach, (RECT{8, 31, 192, 92}));
    // Hidden: no store, nothing to reach.
    ShowWindow(top, SW_HIDE);
    ASSERT_TRUE(windowDrawingArea(child, false, area));
    EXPECT_EQ(area.reach, (RECT{0, 0, 0, 0}));
    // A handle that names no window fails, while a hidden window succeeds with an empty reach.
    EXPECT_FALSE(windowDrawingArea(top + 1000, false, area));
    DestroyWindow(top);
}

TEST_F(Windows, PresentingCutsTheRectanglesToTheStore) {
    HWND window = createProbe(WS_POPUP | WS_VISIBLE, 0, {0, 0, 40, 30});
    zt::test::nullDriver().clearCalls();
    // In a 40 by 30 store the first rectangle loses its negative part, the second is dropped and
    // the third ends at 40, 30. The second call has nothing left after the cut, so the driver
    // hears nothing of it.
    presentWindowStore(window, {{-5, -5, 10, 10}, {50, 50, 60, 60}, {30, 20, 45, 35}});
    presentWindowStore(window, {{50, 50, 60, 60}});
    EXPECT_EQ(zt::test::nullDriver().calls(),
              (std::vector<std::string>{"present " + std::to_string(window) + " 0 0 10 10, 30 20 40 30"}));
    DestroyWindow(window);
}

} // namespace
} // namespace host::test
