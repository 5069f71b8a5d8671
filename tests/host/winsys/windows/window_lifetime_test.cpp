/*
 * Follows windows from creation to destruction through the messages their procedure receives. The
 * message order is part of the contract, so whole sequences are compared. A creation refused by
 * the procedure must still be cleaned up, and a handle stays invalid once its window is gone.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "host/kernel/errors.h"
#include "tests/host/winsys/probe.h"

namespace host::test {
namespace {

TEST_F(Windows, CreationSendsItsMessagesInOrder) {
    HWND overlapped = createProbe();
    Messages expected{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(loggedMessages(overlapped), expected);
    resetProbe();
    HWND child = createProbe(WS_CHILD, overlapped);
    expected.erase(expected.begin()); // no min-max query for child windows
    EXPECT_EQ(loggedMessages(child), expected);
    // A popup gets no min-max query either, so it shares the child's shorter list.
    HWND popup = createProbe(WS_POPUP);
    EXPECT_EQ(loggedMessages(popup), expected);
    DestroyWindow(overlapped);
    DestroyWindow(popup);
}

TEST_F(Windows, RefusedCreationLeavesNoWindow) {
    for (UINT refused : {WM_NCCREATE, WM_CREATE}) {
        resetProbe();
        probeHook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
            // The refusing answers differ: -1 for WM_CREATE, 0 for WM_NCCREATE. The result matters
            // only for the message where the hook returns true.
            result = message == WM_CREATE ? -1 : 0;
            return message == refused;
        };
        EXPECT_EQ(createProbe(), 0u) << refused;
        ASSERT_FALSE(messageLog.empty());
        // createProbe answered 0, so the log is the only place to find the handle that was briefly
        // in use.
        HWND tried = messageLog.front().window;
        EXPECT_FALSE(IsWindow(tried));
        EXPECT_EQ(loggedMessages().back(), static_cast<UINT>(WM_NCDESTROY));
    }
}

TEST_F(Windows, HandlesAreNeverReused) {
    HWND first = createProbe();
    DestroyWindow(first);
    HWND second = createProbe();
    EXPECT_NE(first, second);
    EXPECT_FALSE(IsWindow(first));
    // Cleared because a style of 0 is a valid answer too.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(first, GWL_STYLE), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    DestroyWindow(second);
}

TEST_F(Windows, DestructionOrder) {
    HWND top = createProbe();
    HWND child = createProbe(WS_CHILD, top);
    HWND grandchild = createProbe(WS_CHILD, child);
    HWND owned = createProbe(WS_POPUP, top);
    resetProbe();
    EXPECT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> seen;
    for (const Logged& l : messageLog) seen.emplace_back(l.window, l.message);
    // The owned popup goes completely before its owner starts. In the tree, WM_DESTROY runs from
    // the top down and WM_NCDESTROY from the bottom up, so a parent outlasts its children.
    std::vector<std::pair<HWND, UINT>> expected{
        {owned, WM_DESTROY},      {owned, WM_NCDESTROY},      {top, WM_DESTROY},     {child, WM_DESTROY},
        {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY},
    };
    EXPECT_EQ(seen, expected);
    for (HWND h : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
}

} // namespace
} // namespace host::test
