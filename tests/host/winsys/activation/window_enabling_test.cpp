/*
 * Checks what EnableWindow returns and sends, and that mouse input for a disabled window, or for a
 * child inside one, is dropped. Messages are read from the probe's log, input is queued on the
 * null driver.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "host/kernel/errors.h"
#include "host/winsys/messages.h"
#include "tests/host/winsys/probe.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

TEST_F(Windows, EnablingSendsWmEnableOnChangesOnly) {
    HWND window = createProbe();
    EXPECT_TRUE(IsWindowEnabled(window));
    resetProbe();
    EXPECT_FALSE(EnableWindow(window, FALSE)); // was enabled
    EXPECT_FALSE(IsWindowEnabled(window));
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_DISABLED);
    EXPECT_TRUE(EnableWindow(window, FALSE)); // was disabled already: no message
    // EnableWindow returns whether the window was disabled before, not whether it succeeded.
    EXPECT_TRUE(EnableWindow(window, TRUE));
    EXPECT_TRUE(IsWindowEnabled(window));
    // Disabling cancels the window's modes first.
    EXPECT_EQ(loggedMessages(window), (Messages{WM_CANCELMODE, WM_ENABLE, WM_ENABLE}));
    // Entry 0 is WM_CANCELMODE, so the two WM_ENABLE messages are entries 1 and 2, with the new
    // state in wParam.
    EXPECT_EQ(messageLog[1].wParam, 0u);
    EXPECT_EQ(messageLog[2].wParam, 1u);
    DestroyWindow(window);
    EXPECT_FALSE(IsWindowEnabled(window));
    EXPECT_FALSE(EnableWindow(window, TRUE));
    // FALSE is also the answer for a window that was enabled, so only the last error tells the
    // failure.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, DisabledWindowsTakeNoInput) {
    HWND top = createProbe(WS_VISIBLE);
    HWND child = createProbe(WS_CHILD | WS_VISIBLE, top);
    // Queues one mouse move for the window and counts how many come out of the queue: 1 when it
    // takes input, 0 when not.
    auto played = [](HWND window) {
        zt::test::nullDriver().queueInput({window, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {0, 0}});
        int taken = 0;
        MSG m;
        while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_MOUSEMOVE) ++taken;
            DispatchMessageW(&m); // paints the windows, which would be painted for ever otherwise
        }
        return taken;
    };
    EnableWindow(top, FALSE);
    EXPECT_EQ(played(top), 0);
    EXPECT_EQ(played(child), 0); // inside the disabled window
    EnableWindow(top, TRUE);
    EXPECT_EQ(played(top), 1);
    EXPECT_EQ(played(child), 1);
    DestroyWindow(top);
}

} // namespace
} // namespace host::test
