/*
 * Follows a window's update area from the moment it is marked until a paint or a validation clears
 * it. Showing, invalidating, resizing and uncovering add to the area; the message loop or
 * UpdateWindow then turns it into WM_PAINT. The tests read the area with GetUpdateRect without
 * clearing it, and drain paints through pumpPaints where they need a clean start.
 */
#include "host/winsys/painting.h"

#include <gtest/gtest.h>

#include "host/winsys/messages.h"
#include "host/winsys/windows.h"
#include "tests/host/winsys/probe.h"

namespace host::test {
namespace {

RECT updateOf(HWND window) {
    // The -1 values show whether the call wrote the rectangle: an empty area must come back as
    // zeros, not as what was there before.
    RECT r{-1, -1, -1, -1};
    GetUpdateRect(window, &r, FALSE);
    return r;
}

// Takes and dispatches every waiting message; answers the windows painted, in order.
std::vector<HWND> pumpPaints() {
    std::vector<HWND> painted;
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        if (m.message == WM_PAINT) painted.push_back(m.hwnd);
        // The dispatch is what ends the loop, since a paint that is taken but not painted comes
        // again.
        DispatchMessageW(&m);
    }
    return painted;
}

TEST_F(Windows, ShowingAWindowInvalidatesAllOfIt) {
    HWND window = createProbe(WS_POPUP, 0, {0, 0, 40, 30});
    EXPECT_EQ(updateOf(window), (RECT{0, 0, 0, 0})); // hidden windows collect nothing
    InvalidateRect(window, nullptr, FALSE);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    ShowWindow(window, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));
    EXPECT_EQ(updateOf(window), (RECT{0, 0, 40, 30}));
    RECT r;
    // Starts as the opposite of the expected value, so that true can only have come from the call.
    bool erase = false;
    ASSERT_TRUE(takeUpdateRegion(window, &r, &erase));
    EXPECT_EQ(r, (RECT{0, 0, 40, 30}));
    EXPECT_TRUE(erase);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    DestroyWindow(window);
}

TEST_F(Windows, InvalidatedPartsAddUpInsideTheClientArea) {
    HWND window = createProbe(WS_POPUP, 0, {0, 0, 40, 30});
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // Clears the area and the erase request that showing the window left.
    ValidateRect(window, nullptr);
    const RECT a{5, 5, 10, 10}, b{20, 2, 60, 8};
    InvalidateRect(window, &a, FALSE);
    InvalidateRect(window, &b, FALSE);
    // The second rectangle is cut at the client's right edge, 40, and the two are joined into
    // their bounds: left 5, top 2, right 40, bottom 10.
    EXPECT_EQ(updateOf(window), (RECT{5, 2, 40, 10}));
    bool erase = true;
    RECT r;
    // A part of the region validated leaves it; all of it validates the window.
    const RECT part{0, 0, 10, 10};
    // This part covers the whole of the first rectangle, yet the bounds do not shrink to the
    // second; only validation of the full area clears them.
    ValidateRect(window, &part);
    EXPECT_EQ(updateOf(window), (RECT{5, 2, 40, 10}));
    const RECT all{0, 0, 40, 30};
    ValidateRect(window, &all);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    InvalidateRect(window, &a, FALSE);
    // The erase flag is false because this invalidation did not ask for it and the earlier request
    // is gone.
    takeUpdateRegion(window, &r, &erase);
    EXPECT_FALSE(erase);
    DestroyWindow(window);
}

TEST_F(Windows, WindowsArePaintedWhenNothingElseWaits) {
    HWND first = createProbe(WS_POPUP | WS_VISIBLE, 0, {0, 0, 40, 30});
    HWND second = createProbe(WS_POPUP | WS_VISIBLE, 0, {50, 0, 90, 30});
    // Both windows already have a paint due, but the posted message is taken first.
    PostMessageW(first, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    // A paint stays until the window is painted; a filter that leaves WM_PAINT out never sees it.
    ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(m.hwnd, first);
    // The first window was not dispatched its paint, so it is offered again before the second gets
    // a turn.
    ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, first);
    EXPECT_FALSE(PeekMessageW(&m, 0, WM_USER, WM_USER, PM_REMOVE));
    // A window filter reaches the second window's paint although the first is still waiting.
    ASSERT_TRUE(PeekMessageW(&m, second, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.hwnd, second);
    // The default procedure paints them, validating each.
    EXPECT_EQ(pumpPaints(), (std::vector<HWND>{first, second}));
    EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(Windows, UpdateWindowPaintsAtOnce) {
    HWND window = createProbe(WS_POPUP | WS_VISIBLE, 0, {0, 0, 40, 30});
    pumpPaints();
    resetProbe();
    UpdateWindow(window); // nothing to paint
    EXPECT_TRUE(messageLog.empty());
    InvalidateRect(window, nullptr, TRUE);
    // The paint goes straight to the procedure, with no message loop involved.
    UpdateWindow(window);
    EXPECT_EQ(loggedMessages(window), (Messages{WM_PAINT}));
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    DestroyWindow(window);
}

TEST_F(Windows, MovingAChildRepaintsWhatItUncovers) {
    HWND top = createProbe(WS_POPUP | WS_VISIBLE, 0, {0, 0, 100, 100});
    HWND child = createProbe(WS_CHILD | WS_VISIBLE, top, {10, 10, 30, 30});
    pumpPaints();
    SetWindowPos(child, 0, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The child left (10, 10) to (30, 30), which the parent must now repaint. The child itself is
    // due in full, in its own coordinates: 20 by 20.
    EXPECT_EQ(updateOf(top), (RECT{10, 10, 30, 30}));
    EXPECT_EQ(updateOf(child), (RECT{0, 0, 20, 20}));
    pumpPaints();
    // Resizing a shown window repaints all of it; moving a top-level window nothing.
    SetWindowPos(top, 0, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_FALSE(GetUpdateRect(top, nullptr, FALSE));
    // The zero position is ignored because of SWP_NOMOVE. Only the width grows, from 100 to 120,
    // but the whole client area becomes due.
    SetWindowPos(top, 0, 0, 0, 120, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(updateOf(top), (RECT{0, 0, 120, 100}));
    DestroyWindow(top);
}

} // namespace
} // namespace host::test
