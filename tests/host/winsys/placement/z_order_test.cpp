#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "tests/host/winsys/probe.h"

namespace host::test {
namespace {

constexpr UINT reorder = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

bool topmost(HWND window) {
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

TEST_F(Windows, TopmostWindowsStayAboveTheOthers) {
    // Three windows over one point; the one made last is on top.
    HWND a = createProbe(WS_POPUP | WS_VISIBLE, 0, {0, 0, 50, 50});
    HWND b = createProbe(WS_POPUP | WS_VISIBLE, 0, {0, 0, 50, 50});
    EXPECT_EQ(WindowFromPoint({5, 5}), b);
    SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, reorder);
    EXPECT_TRUE(topmost(a));
    HWND c = createProbe(WS_POPUP | WS_VISIBLE, 0, {0, 0, 50, 50});
    EXPECT_EQ(WindowFromPoint({5, 5}), a);
    // Raising another window keeps it below the topmost one.
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, reorder);
    EXPECT_EQ(WindowFromPoint({5, 5}), a);
    SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, reorder);
    EXPECT_FALSE(topmost(a));
    EXPECT_EQ(WindowFromPoint({5, 5}), a); // the top of the others
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, reorder);
    EXPECT_EQ(WindowFromPoint({5, 5}), c);
    // Below a named window; below a topmost one a window becomes topmost.
    SetWindowPos(a, c, 0, 0, 0, 0, reorder);
    EXPECT_EQ(WindowFromPoint({5, 5}), c);
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, reorder);
    SetWindowPos(c, b, 0, 0, 0, 0, reorder);
    EXPECT_TRUE(topmost(c));
    EXPECT_EQ(WindowFromPoint({5, 5}), b);
    // SWP_NOZORDER leaves both the place and the flag.
    SetWindowPos(c, HWND_NOTOPMOST, 0, 0, 0, 0, reorder | SWP_NOZORDER);
    EXPECT_TRUE(topmost(c));
    for (HWND h : {a, b, c}) DestroyWindow(h);
}

} // namespace
} // namespace host::test
