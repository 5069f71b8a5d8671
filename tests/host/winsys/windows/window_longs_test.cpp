/*
 * Reads and writes the values kept with each window: styles, procedure, parent or owner, user data
 * and the extra bytes of its class. A style write is announced before and after it happens, and
 * the procedure may alter the new style in between.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "host/kernel/errors.h"
#include "tests/host/winsys/probe.h"

namespace host::test {
namespace {

TEST_F(Windows, StyleWritesAreAnnouncedAndMayBeChanged) {
    HWND window = createProbe();
    resetProbe();
    std::vector<STYLESTRUCT> changes;
    probeHook = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
        auto* change = reinterpret_cast<STYLESTRUCT*>(lParam);
        // The style index is negative, so wParam is narrowed to a signed value before comparing.
        // The test on it leaves extended style writes unaltered.
        if (message == WM_STYLECHANGING && static_cast<int32_t>(wParam) == GWL_STYLE) change->styleNew |= WS_CAPTION;
        if (message == WM_STYLECHANGED) changes.push_back(*change);
        // The hook only looks on or edits the record; it does not answer the message itself.
        return false;
    };
    // Returns the old style, 0, not the one the hook amended.
    EXPECT_EQ(SetWindowLongPtrW(window, GWL_STYLE, WS_SYSMENU), 0);
    EXPECT_EQ(loggedMessages(window), (Messages{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE), WS_SYSMENU | WS_CAPTION);
    SetWindowLongPtrW(window, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE), WS_EX_TOOLWINDOW);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].styleNew, WS_SYSMENU | WS_CAPTION);
    EXPECT_EQ(changes[1].styleNew, WS_EX_TOOLWINDOW);
    DestroyWindow(window);
}

TEST_F(Windows, WindowLongs) {
    HWND owner = createProbe();
    HWND window = createProbe(WS_POPUP, owner);
    HWND child = createProbe(WS_CHILD, window);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&probeProcedure));
    // One index serves both relations: the owner for a popup, the parent for a child.
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_HWNDPARENT), static_cast<LONG_PTR>(owner));
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HWNDPARENT), static_cast<LONG_PTR>(window));
    EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(SetWindowLongPtrW(window, 8, -7), 0); // the class's extra bytes
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 42);
    EXPECT_EQ(GetWindowLongPtrW(window, 8), -7);
    SetLastError(0);
    // A value at offset 9 ends one byte later than the one at 8, and that is already too far.
    EXPECT_EQ(GetWindowLongPtrW(window, 9), 0); // past the extra bytes
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    DestroyWindow(owner);
}

} // namespace
} // namespace host::test
