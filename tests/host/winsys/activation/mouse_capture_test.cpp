/*
 * Checks that moving the mouse capture tells the window that loses it, and that destroying the
 * holder frees the capture.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "tests/host/winsys/probe.h"

namespace host::test {
namespace {

TEST_F(Windows, CaptureChangesAreAnnounced) {
    HWND a = createProbe();
    HWND b = createProbe();
    resetProbe();
    EXPECT_EQ(SetCapture(a), 0u);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(GetCapture(), b);
    // One message for two calls: the first took the capture from no window.
    ASSERT_EQ(messageLog.size(), 1u);
    EXPECT_EQ(messageLog[0].window, a);
    EXPECT_EQ(messageLog[0].message, static_cast<UINT>(WM_CAPTURECHANGED));
    EXPECT_EQ(messageLog[0].lParam, static_cast<LPARAM>(b));
    DestroyWindow(b);
    EXPECT_EQ(GetCapture(), 0u);
    DestroyWindow(a);
}

} // namespace
} // namespace host::test
