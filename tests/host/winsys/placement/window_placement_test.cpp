/*
 * Checks how windows pass between normal, minimised, maximised and hidden, and what
 * WINDOWPLACEMENT says and sets along the way. The tests drive one window through a chain of
 * ShowWindow and SetWindowPlacement calls, so each check depends on the state the calls before it
 * left. Maximised windows and the desktop are measured against displays given to the null driver.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "host/winsys/driver.h"
#include "tests/host/winsys/probe.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

TEST_F(Windows, MaximisedWindowsFillThePrimaryWorkAreaAndTheDesktopItsMonitor) {
    zt::test::ScopedDisplayFacts saved;
    DisplayInfo second;
    second.primary = false;
    second.bounds = second.workArea = {-800, 0, 0, 600};
    DisplayInfo primary;
    primary.bounds = {0, 0, 1280, 1024};
    primary.workArea = {0, 30, 1280, 1024};
    // The primary display comes second in the list, so taking the first entry would give the wrong
    // rectangle.
    zt::test::nullDriver().setDisplays({second, primary});
    HWND window = createProbe(0, 0, {10, 20, 110, 70});
    ShowWindow(window, SW_SHOWMAXIMIZED);
    RECT r;
    GetWindowRect(window, &r);
    // The maximised window starts at 30, below the strip the work area leaves out, while the
    // desktop covers the full bounds.
    EXPECT_EQ(r, (RECT{0, 30, 1280, 1024}));
    DestroyWindow(window);
    const HWND desktop = GetDesktopWindow();
    EXPECT_TRUE(IsWindow(desktop));
    EXPECT_EQ(GetDesktopWindow(), desktop);
    ASSERT_TRUE(GetWindowRect(desktop, &r));
    EXPECT_EQ(r, (RECT{0, 0, 1280, 1024}));
    ASSERT_TRUE(GetClientRect(desktop, &r));
    EXPECT_EQ(r, (RECT{0, 0, 1280, 1024}));
}

TEST_F(Windows, ShowStatesAndPlacement) {
    HWND window = createProbe(0, 0, {10, 20, 110, 70});
    // ShowWindow returns whether the window was visible before, not whether the call worked.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(window));
    // The log has not been cleared since creation, so index 6 counts the creation messages too and
    // moves if their number changes.
    EXPECT_EQ(loggedMessages(window).at(6), static_cast<UINT>(WM_SHOWWINDOW));
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    // The placement keeps the normal rectangle while the window is minimised; GetWindowRect gives
    // another one then.
    EXPECT_EQ(placement.rcNormalPosition, (RECT{10, 20, 110, 70}));
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_NE(r, placement.rcNormalPosition);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_FALSE(IsIconic(window));
    resetProbe();
    ShowWindow(window, SW_RESTORE);
    GetWindowRect(window, &r);
    // Restoring goes to the normal rectangle, although the window was minimised and maximised in
    // between.
    EXPECT_EQ(r, (RECT{10, 20, 110, 70}));
    ASSERT_FALSE(messageLog.empty());
    EXPECT_EQ(messageLog.back().message, static_cast<UINT>(WM_SIZE));
    EXPECT_EQ(messageLog.back().wParam, SIZE_RESTORED);
    // The placement of a hidden window keeps its rectangle.
    ShowWindow(window, SW_HIDE);
    placement.rcNormalPosition = {1, 2, 3, 4};
    placement.showCmd = SW_HIDE;
    EXPECT_TRUE(SetWindowPlacement(window, &placement));
    EXPECT_FALSE(IsWindowVisible(window));
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{1, 2, 3, 4}));
    placement.showCmd = SW_SHOWMAXIMIZED;
    EXPECT_TRUE(SetWindowPlacement(window, &placement));
    EXPECT_FALSE(IsWindowVisible(window)); // a hidden window only takes on the state
    EXPECT_TRUE(IsZoomed(window));
    // Showing the window now reveals the maximised state that the placement stored while it was
    // hidden.
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(IsZoomed(window));
    // A length that is not the size of the structure is refused.
    placement.length = 40;
    EXPECT_FALSE(SetWindowPlacement(window, &placement));
    DestroyWindow(window);
}

TEST_F(Windows, AWindowMinimisedFromMaximisedIsRestoredMaximised) {
    HWND window = createProbe(0, 0, {10, 20, 110, 70});
    ShowWindow(window, SW_SHOWMAXIMIZED);
    ShowWindow(window, SW_MINIMIZE);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    // The flag records that the next restore leads to the maximised state, while the normal
    // rectangle is still kept for the restore after that.
    EXPECT_EQ(placement.flags, WPF_RESTORETOMAXIMIZED);
    EXPECT_EQ(placement.rcNormalPosition, (RECT{10, 20, 110, 70}));
    ShowWindow(window, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(window));
    // Restored again, it is normal; the flag is only a minimised window's.
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(window));
    GetWindowPlacement(window, &placement);
    EXPECT_EQ(placement.flags, 0u);
    // The placement sets the flag of a minimised window.
    placement.showCmd = SW_SHOWMINIMIZED;
    placement.flags = WPF_RESTORETOMAXIMIZED;
    SetWindowPlacement(window, &placement);
    EXPECT_TRUE(IsIconic(window));
    ShowWindow(window, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(window));
    DestroyWindow(window);
}

} // namespace
} // namespace host::test
