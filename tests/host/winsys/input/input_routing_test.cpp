/*
 * Plays driver input into the queue and checks which window gets it, under which message and in
 * which coordinates. Each test queues a message through the null driver, lets the message loop
 * take it, and compares the result with what was sent. The fixture owns one framed, active window,
 * and the probe's log shows what its procedure was asked on the way.
 */
#include <gtest/gtest.h>

#include "host/winsys/activation.h"
#include "host/winsys/messages.h"
#include "host/winsys/windows.h"
#include "tests/host/winsys/probe.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

// Plays one message and answers the first input message taken, the others dispatched.
MSG played(const MSG& input) {
    // The loop runs until the queue is empty, so nothing is left over for the next call. Paints
    // are skipped as answers but still dispatched, since a paint stays due until its window is
    // painted and the loop would not end. If nothing else arrives, the answer is a zeroed message.
    zt::test::nullDriver().queueInput(input);
    MSG m{}, found{};
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        if (m.message != WM_PAINT && !found.message) found = m;
        DispatchMessageW(&m);
    }
    return found;
}

class InputRouting : public Windows {
protected:
    void SetUp() override {
        Windows::SetUp();
        window = createProbe(WS_CAPTION | WS_THICKFRAME, 0, {100, 100, 400, 300});
        ShowWindow(window, SW_SHOWNOACTIVATE);
        SetActiveWindow(window);
        // The empty message merely runs the loop, to drain what showing and activating queued
        // before the log is cleared.
        played({});
        resetProbe();
    }
    void TearDown() override {
        DestroyWindow(window);
        Windows::TearDown();
    }
    HWND window = 0;
};

TEST_F(InputRouting, MouseMessagesOutsideTheClientAreaBecomeNonClientMessages) {
    struct Case {
        // With the client origin at (108, 131), (50, -16) is (158, 115) on the screen, in the
        // caption. Non-client messages carry those screen coordinates and the hit code, while
        // client ones keep lParam and the button flags.
        LPARAM at; // client coordinates, as the driver gives them
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // The client area starts at (108, 131) on the screen.
    const Case cases[] = {
        {MAKELPARAM(10, 10), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)},
        {MAKELPARAM(50, -16), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(158, 115)},
        {MAKELPARAM(-5, 80), WM_NCRBUTTONDOWN, HTLEFT, MAKELPARAM(103, 211)},
        {MAKELPARAM(50, -16), WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(158, 115)},
    };
    const UINT sent[] = {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MOUSEMOVE};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        resetProbe();
        const MSG m = played({window, sent[i], MK_LBUTTON, c.at, 0, {0, 0}});
        EXPECT_EQ(m.message, c.message) << i;
        EXPECT_EQ(m.wParam, c.wParam) << i;
        EXPECT_EQ(m.lParam, c.lParam) << i;
        // The window was asked for the cursor with the hit and the message.
        ASSERT_GE(messageLog.size(), 2u);
        // Index 1 means that exactly one logged message comes before the cursor request.
        EXPECT_EQ(messageLog[1].message, static_cast<UINT>(WM_SETCURSOR));
        // The low word is the hit: HTCLIENT if the message came through unchanged, otherwise the
        // same code as the non-client wParam. The high word keeps the message as the driver sent
        // it, not the translated one.
        EXPECT_EQ(LOWORD(static_cast<uint64_t>(messageLog[1].lParam)),
                  static_cast<WORD>(m.message == sent[i] ? HTCLIENT : c.wParam));
        EXPECT_EQ(HIWORD(static_cast<uint64_t>(messageLog[1].lParam)), sent[i]);
    }
}

TEST_F(InputRouting, TheCaptureWindowTakesTheMouse) {
    HWND other = createProbe(WS_POPUP, 0, {0, 0, 50, 50});
    ShowWindow(other, SW_SHOWNOACTIVATE);
    SetCapture(window);
    // Showing and capturing may queue messages, and these must be gone before the log starts, as
    // the check on the other window expects an empty one.
    played({});
    resetProbe();
    // Over another window, in that window's coordinates: to the capture window, in its own.
    const MSG m = played({other, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {0, 0}});
    EXPECT_EQ(m.hwnd, window);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEMOVE));
    // The other window sits at the screen's origin without a frame, so (5, 5) is also the screen
    // point, which gives (-103, -126) here.
    EXPECT_EQ(m.lParam, MAKELPARAM(5 - 108, 5 - 131));
    EXPECT_EQ(loggedMessages(other), Messages{}); // no hit test, no cursor
    ReleaseCapture();
    DestroyWindow(other);
}

TEST_F(InputRouting, DoubleClicksReachOnlyClassesThatAskForThem) {
    // Static, so the class is registered once per process; a second registration of the same name
    // would fail.
    static ATOM atom = [] {
        WNDCLASSEXW record{};
        record.cbSize = sizeof record;
        record.style = CS_DBLCLKS;
        record.lpfnWndProc = probeProcedure;
        record.lpszClassName = u"DoubleClickProbe";
        return RegisterClassExW(&record);
    }();
    ASSERT_NE(atom, 0);
    const HWND asking = CreateWindowExW(0, u"DoubleClickProbe", u"", WS_POPUP, 0, 0, 50, 50, 0, 0, 0, nullptr);
    ShowWindow(asking, SW_SHOWNOACTIVATE);
    struct Case {
        HWND window;
        UINT sent;
        UINT taken;
    };
    const Case cases[] = {
        {asking, WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK}, {window, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN},
        {asking, WM_RBUTTONDBLCLK, WM_RBUTTONDBLCLK}, {window, WM_MBUTTONDBLCLK, WM_MBUTTONDOWN},
        {window, WM_XBUTTONDBLCLK, WM_XBUTTONDOWN},
    };
    for (const Case& c : cases) {
        const MSG m = played({c.window, c.sent, 0, MAKELPARAM(5, 5), 0, {0, 0}});
        EXPECT_EQ(m.message, c.taken) << std::hex << c.sent;
    }
    // On the frame the class does not decide: the caption's double click maximises.
    EXPECT_EQ(played({window, WM_LBUTTONDBLCLK, 0, MAKELPARAM(50, -16), 0, {0, 0}}).message,
              static_cast<UINT>(WM_NCLBUTTONDBLCLK));
    DestroyWindow(asking);
}

} // namespace
} // namespace host::test
