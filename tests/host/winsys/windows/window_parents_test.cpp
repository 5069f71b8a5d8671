/*
 * Exercises SetParent for children, which change parent, and for top-level windows, which gain an
 * owner. In both cases the window is then destroyed along with the new one. Links that would form
 * a cycle are refused and leave the old link in place.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "host/kernel/errors.h"
#include "tests/host/winsys/probe.h"

namespace host::test {
namespace {

TEST_F(Windows, SetParentMovesAChildToItsNewParent) {
    HWND first = createProbe(0, 0, {100, 100, 300, 300});
    HWND second = createProbe(0, 0, {500, 400, 700, 600});
    HWND child = createProbe(WS_CHILD, first, {10, 20, 60, 70});
    EXPECT_EQ(SetParent(child, second), first);
    EXPECT_EQ(static_cast<HWND>(GetWindowLongPtrW(child, GWLP_HWNDPARENT)), second);
    RECT r;
    GetWindowRect(child, &r);
    // The position relative to the parent is kept: 500 + 10 = 510 and 400 + 20 = 420, with the
    // size still 50 by 50.
    EXPECT_EQ(r, (RECT{510, 420, 560, 470}));
    // The child now goes with its new parent.
    DestroyWindow(second);
    EXPECT_FALSE(IsWindow(child));
    DestroyWindow(first);
}

TEST_F(Windows, SetParentOfATopLevelWindowOwnsIt) {
    HWND owner = createProbe();
    HWND popup = createProbe(WS_POPUP);
    // 0 means there was no previous owner. A refusal also returns 0, so the link is read back to
    // confirm success.
    EXPECT_EQ(SetParent(popup, owner), 0u);
    EXPECT_EQ(static_cast<HWND>(GetWindowLongPtrW(popup, GWLP_HWNDPARENT)), owner);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(Windows, SetParentRefusesCyclesAndUnknownWindows) {
    HWND top = createProbe();
    HWND child = createProbe(WS_CHILD, top);
    HWND grandchild = createProbe(WS_CHILD, child);
    EXPECT_EQ(SetParent(child, grandchild), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetParent(child, child), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetParent(top, grandchild), 0u); // an owner beneath the window it would own
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetParent(child, 0xDEAD), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // After four refusals the child still has its first parent.
    EXPECT_EQ(static_cast<HWND>(GetWindowLongPtrW(child, GWLP_HWNDPARENT)), top);
    DestroyWindow(top);
}

} // namespace
} // namespace host::test
