/*
 * Checks how the space between a window's outer rectangle and its client area is worked out, from
 * the style, from the window's own answer to WM_NCCALCSIZE or from a frame the display reports.
 * The tests compare client rectangles in screen coordinates, and read the probe's message log for
 * the order and the parameters of the messages. Children, hit tests and minimised windows are then
 * checked against the same frame.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "host/winsys/messages.h"
#include "tests/host/winsys/probe.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

// The null driver's frame: 8 pixels on each side, a caption of 23.
constexpr RECT outer{100, 100, 400, 300};

// GetClientRect starts at 0, 0, so its right and bottom are the client's size; adding them to the
// mapped top left corner gives a rectangle that can be compared with GetWindowRect.
RECT clientOnScreen(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    POINT topLeft{0, 0};
    ClientToScreen(window, &topLeft);
    return {topLeft.x, topLeft.y, topLeft.x + r.right, topLeft.y + r.bottom};
}

TEST_F(Windows, TheClientAreaIsWhatTheStyleLeavesInsideTheFrame) {
    struct Case {
        DWORD style;
        RECT client;
    };
    // A plain border takes 1 pixel and a dialog frame 8 on each side. A caption adds 23 at the
    // top, so the client starts at 100 + 8 + 23 = 131; a sizing border on top of the caption takes
    // nothing more.
    const Case cases[] = {
        {WS_POPUP, {100, 100, 400, 300}},
        {WS_POPUP | WS_BORDER, {101, 101, 399, 299}},
        {WS_POPUP | WS_DLGFRAME, {108, 108, 392, 292}},
        {WS_CAPTION, {108, 131, 392, 292}},
        {WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, {108, 131, 392, 292}},
    };
    for (const Case& c : cases) {
        HWND window = createProbe(c.style, 0, outer);
        EXPECT_EQ(clientOnScreen(window), c.client) << c.style;
        RECT r;
        GetWindowRect(window, &r);
        EXPECT_EQ(r, outer);
        DestroyWindow(window);
    }
}

TEST_F(Windows, SizeAndMoveMessagesGiveTheClientArea) {
    HWND window = createProbe(WS_CAPTION, 0, outer);
    // Creation: WM_SIZE with the client size, WM_MOVE with where it starts.
    const auto& created = messageLog;
    // Keeps the index size() - 2 from running below zero.
    ASSERT_GE(created.size(), 2u);
    // 300 wide less 8 on both sides is 284; 200 high less 31 at the top and 8 at the bottom is
    // 161.
    EXPECT_EQ(created[created.size() - 2].lParam, MAKELPARAM(284, 161));
    EXPECT_EQ(created.back().lParam, MAKELPARAM(108, 131));
    resetProbe();
    // Without SWP_NOMOVE the window also goes to 0, 0, hence WM_MOVE with the client's new start
    // at 8, 31 as well as WM_SIZE with 184 by 61.
    SetWindowPos(window, 0, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(loggedMessages(window),
              (Messages{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    EXPECT_EQ(messageLog[3].lParam, MAKELPARAM(8, 31));
    EXPECT_EQ(messageLog[4].lParam, MAKELPARAM(184, 61));
    DestroyWindow(window);
}

TEST_F(Windows, AFrameChangeAsksForTheClientAreaAgain) {
    HWND window = createProbe(WS_POPUP, 0, outer);
    SetWindowLongPtrW(window, GWL_STYLE, WS_CAPTION);
    EXPECT_EQ(clientOnScreen(window), outer); // the style alone changes nothing yet
    resetProbe();
    SetWindowPos(window, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // The client area shrinks here, yet neither WM_MOVE nor WM_SIZE follows, as the window itself
    // was neither moved nor sized.
    EXPECT_EQ(loggedMessages(window), (Messages{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED}));
    EXPECT_EQ(clientOnScreen(window), (RECT{108, 131, 392, 292}));
    // A window may answer WM_NCCALCSIZE itself: this one keeps no frame.
    probeHook = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        // The result counts just for the message answered with true; the others still go to the
        // default procedure. Since the proposed rectangle is left as it came, the client area
        // becomes the whole window.
        result = 0;
        return message == WM_NCCALCSIZE;
    };
    SetWindowPos(window, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    EXPECT_EQ(clientOnScreen(window), outer);
    DestroyWindow(window);
}

// A window manager's frame, as the display reports it for one window, holds whatever the style;
// without it the style decides again.
TEST_F(Windows, TheFrameTheDisplayReportsReplacesTheStyles) {
    constexpr DWORD reframe = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
    for (DWORD style : {DWORD(WS_POPUP), DWORD(WS_OVERLAPPEDWINDOW)}) {
        HWND window = createProbe(style, 0, outer);
        // The four numbers are widths of the left, top, right and bottom sides, not a rectangle:
        // the client becomes 100 + 1, 100 + 20, 400 - 2, 300 - 5.
        zt::test::nullDriver().setWindowFrame(window, RECT{1, 20, 2, 5});
        SetWindowPos(window, 0, 0, 0, 0, 0, reframe);
        EXPECT_EQ(clientOnScreen(window), (RECT{101, 120, 398, 295})) << style;
        RECT r;
        GetWindowRect(window, &r);
        EXPECT_EQ(r, outer);
        // No frame at all: a window manager that leaves the window bare.
        zt::test::nullDriver().setWindowFrame(window, RECT{0, 0, 0, 0});
        SetWindowPos(window, 0, 0, 0, 0, 0, reframe);
        EXPECT_EQ(clientOnScreen(window), outer) << style;
        // An empty optional withdraws the report, which is not the same as a reported frame of
        // zeros: now the style counts again, and the overlapped window gets its caption back.
        zt::test::nullDriver().setWindowFrame(window, std::nullopt);
        SetWindowPos(window, 0, 0, 0, 0, 0, reframe);
        EXPECT_EQ(clientOnScreen(window), (style == WS_POPUP ? outer : RECT{108, 131, 392, 292})) << style;
        DestroyWindow(window);
    }
}

TEST_F(Windows, ChildrenLieInTheirParentsClientArea) {
    HWND top = createProbe(WS_CAPTION, 0, outer);
    HWND child = createProbe(WS_CHILD, top, {10, 20, 60, 70});
    RECT r;
    GetWindowRect(child, &r);
    // The parent's client area starts at 108, 131, so the child's 10, 20 lands on 118, 151.
    EXPECT_EQ(r, (RECT{118, 151, 168, 201}));
    POINT p{118, 151};
    ScreenToClient(child, &p);
    EXPECT_EQ(p, (POINT{0, 0}));
    DestroyWindow(top);
}

TEST_F(Windows, HitTestsFollowTheFrame) {
    // Both windows cover the same rectangle; that does no harm, because each test point is sent
    // straight to one window and not looked up by position.
    HWND sizing = createProbe(WS_CAPTION | WS_THICKFRAME, 0, outer);
    HWND fixed = createProbe(WS_CAPTION, 0, outer);
    struct Case {
        POINT at;
        LRESULT sizing;
        LRESULT fixed;
    };
    // Corners reach 31 pixels (caption and frame) along each edge.
    const Case cases[] = {
        {{200, 200}, HTCLIENT, HTCLIENT},     {{200, 115}, HTCAPTION, HTCAPTION},    {{103, 200}, HTLEFT, HTBORDER},
        {{396, 200}, HTRIGHT, HTBORDER},      {{200, 103}, HTTOP, HTBORDER},         {{200, 296}, HTBOTTOM, HTBORDER},
        {{103, 103}, HTTOPLEFT, HTBORDER},    {{103, 125}, HTTOPLEFT, HTBORDER},     {{396, 103}, HTTOPRIGHT, HTBORDER},
        {{103, 296}, HTBOTTOMLEFT, HTBORDER}, {{396, 280}, HTBOTTOMRIGHT, HTBORDER}, {{99, 200}, HTNOWHERE, HTNOWHERE},
        {{400, 200}, HTNOWHERE, HTNOWHERE},
    };
    // At 103, 125 the point is on the left side and 25 below the top, within the 31 of the corner,
    // so a sizing window answers HTTOPLEFT. The fixed one answers HTBORDER all along its frame. At
    // x = 400 the point is already outside, since the right edge does not belong to the window.
    for (const Case& c : cases) {
        const LPARAM at = MAKELPARAM(c.at.x, c.at.y);
        EXPECT_EQ(SendMessageW(sizing, WM_NCHITTEST, 0, at), c.sizing) << c.at.x << "," << c.at.y;
        EXPECT_EQ(SendMessageW(fixed, WM_NCHITTEST, 0, at), c.fixed) << c.at.x << "," << c.at.y;
    }
    DestroyWindow(sizing);
    DestroyWindow(fixed);
}

TEST_F(Windows, MinimisedWindowsHaveNoClientArea) {
    HWND window = createProbe(WS_CAPTION, 0, outer);
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    RECT r;
    GetClientRect(window, &r);
    EXPECT_EQ(r, (RECT{0, 0, 0, 0}));
    ShowWindow(window, SW_RESTORE);
    GetClientRect(window, &r);
    // The client size from before minimising comes back: 300 - 16 by 200 - 39.
    EXPECT_EQ(r, (RECT{0, 0, 284, 161}));
    DestroyWindow(window);
}

} // namespace
} // namespace host::test
