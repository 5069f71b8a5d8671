/*
 * Plays a sizing by the user through the null driver and checks that the window may alter the
 * proposed rectangle, and that both the window and the driver end with the altered one.
 */
#include "host/winsys/window_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/winsys/messages.h"
#include "host/winsys/windows.h"
#include "tests/host/winsys/probe.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

TEST_F(Windows, AWindowTakesPartInTheUsersResize) {
    HWND window = createProbe(WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 0, {100, 100, 400, 300});
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    // The window keeps every width at most 250.
    probeHook = [](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        if (message != WM_SIZING) return false;
        EXPECT_EQ(wParam, WMSZ_BOTTOMRIGHT);
        auto* r = reinterpret_cast<RECT*>(lParam);
        // The rectangle is changed in place through lParam. The proposal runs from 100 to 500, so
        // right becomes min(500, 350) = 350.
        r->right = std::min(r->right, r->left + 250);
        result = TRUE;
        return true;
    };
    messageLog.clear();
    zt::test::nullDriver().clearCalls();
    zt::test::nullDriver().queueSizing(window, WMSZ_BOTTOMRIGHT, {100, 100, 500, 350});
    // The whole sizing runs inside this peek, although it removes nothing.
    PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE);
    const Messages seen = loggedMessages(window);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], static_cast<UINT>(WM_ENTERSIZEMOVE));
    EXPECT_EQ(seen[1], static_cast<UINT>(WM_SIZING));
    // Only the start and the end are fixed, since applying the new size may send other messages in
    // between.
    EXPECT_EQ(seen.back(), static_cast<UINT>(WM_EXITSIZEMOVE));
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{100, 100, 350, 350}));
    // The driver hears of the rectangle the window ended with.
    const auto calls = zt::test::nullDriver().calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "changed " + std::to_string(window) + " 100 100 350 350 visible"),
              calls.end());
    DestroyWindow(window);
}

} // namespace
} // namespace host::test
