/*
 * Checks where SetWindowPos puts windows, which messages it sends, and which window lies at a
 * point of the screen. The probe windows have no frame here, so client and window rectangles are
 * the same and the numbers can be compared directly. Child positions are given relative to the
 * parent and read back in screen coordinates.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "tests/host/winsys/probe.h"

namespace host::test {
namespace {

TEST_F(Windows, MovingSendsPositionMessages) {
    HWND window = createProbe();
    resetProbe();
    EXPECT_TRUE(SetWindowPos(window, 0, 5, 6, 70, 80, SWP_NOZORDER));
    // A change of size asks for the client area anew.
    EXPECT_EQ(loggedMessages(window),
              (Messages{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    EXPECT_EQ(messageLog[3].lParam, MAKELPARAM(5, 6));
    EXPECT_EQ(messageLog[4].lParam, MAKELPARAM(70, 80));
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{5, 6, 75, 86}));
    resetProbe();
    SetWindowPos(window, 0, 0, 0, 10, 10, SWP_NOZORDER | SWP_NOMOVE);
    // With SWP_NOMOVE the 0, 0 is ignored and WM_MOVE is left out.
    EXPECT_EQ(loggedMessages(window), (Messages{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}));
    DestroyWindow(window);
}

TEST_F(Windows, ChildCoordinatesFollowTheParent) {
    HWND top = createProbe(0, 0, {100, 200, 400, 500});
    HWND child = createProbe(WS_CHILD, top, {10, 20, 60, 70});
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r, (RECT{110, 220, 160, 270}));
    SetWindowPos(top, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(child, &r);
    // The child was not moved itself; with its parent at 0, 0 its screen rectangle equals its own
    // coordinates.
    EXPECT_EQ(r, (RECT{10, 20, 60, 70}));
    POINT p{15, 25};
    ScreenToClient(child, &p);
    EXPECT_EQ(p, (POINT{5, 5}));
    DestroyWindow(top);
}

TEST_F(Windows, WindowFromPointFindsTheDeepestVisibleWindow) {
    HWND below = createProbe(WS_VISIBLE, 0, {0, 0, 100, 100});
    HWND above = createProbe(WS_VISIBLE, 0, {50, 50, 150, 150});
    HWND child = createProbe(WS_CHILD | WS_VISIBLE, above, {10, 10, 20, 20});
    EXPECT_EQ(WindowFromPoint({10, 10}), below);
    // The child covers 60 to 70 on the screen, so 70, 70 is just outside it and belongs to the
    // parent.
    EXPECT_EQ(WindowFromPoint({70, 70}), above);
    EXPECT_EQ(WindowFromPoint({65, 65}), child);
    EXPECT_EQ(WindowFromPoint({150, 150}), 0u); // right and bottom are outside
    ShowWindow(above, SW_HIDE);
    // Hiding the parent takes the child out of the search too, although the child keeps its own
    // visible style.
    EXPECT_EQ(WindowFromPoint({65, 65}), below);
    DestroyWindow(below);
    DestroyWindow(above);
}

TEST_F(Windows, HiddenMoveKeepsTheWindowHidden) {
    constexpr UINT hiddenMove = SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_HIDEWINDOW;
    // The flags are 0x04, 0x08, 0x10 and 0x80.
    static_assert(hiddenMove == 0x9C);
    HWND window = createProbe(WS_POPUP, 0, {0, 0, 0, 0});
    // The window is hidden already, but its new place and size must still be taken on.
    EXPECT_TRUE(SetWindowPos(window, 0, 30, 40, 200, 100, hiddenMove));
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{30, 40, 230, 140}));
    EXPECT_FALSE(IsWindowVisible(window));
    // A shown window is hidden by the same move.
    ShowWindow(window, SW_SHOW);
    SetWindowPos(window, 0, 1, 2, 3, 4, hiddenMove);
    EXPECT_FALSE(IsWindowVisible(window));
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{1, 2, 4, 6}));
    DestroyWindow(window);
}

} // namespace
} // namespace host::test
