/*
 * Checks which window is active and which has the focus after windows are shown, hidden,
 * minimised, disabled, destroyed, clicked or moved. Probe windows write the messages they get to
 * the shared messageLog; tests call resetProbe to drop what the setup left there, act, and compare
 * the log with the expected order. Input is queued on the null driver and taken with PeekMessageW,
 * and the driver's list of calls shows what reached it. A top-level window created visible becomes
 * active at once, so the order of creation decides the state a test starts from.
 */
#include "host/winsys/activation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/winsys/messages.h"
#include "host/winsys/windows.h"
#include "tests/host/winsys/probe.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

// The activation and focus messages, with the window and wParam, in order.
std::vector<std::string> activationLog() {
    std::vector<std::string> out;
    for (const Logged& l : messageLog) {
        const char* name = l.message == WM_NCACTIVATE  ? "ncactivate"
                           : l.message == WM_ACTIVATE  ? "activate"
                           : l.message == WM_SETFOCUS  ? "setfocus"
                           : l.message == WM_KILLFOCUS ? "killfocus"
                                                       : nullptr;
        // Other messages have no name here and are left out, so painting and moving do not disturb
        // a comparison.
        if (name) out.push_back(std::string(name) + " " + std::to_string(l.window) + " " + std::to_string(l.wParam));
    }
    return out;
}

// Has to build its text exactly as activationLog does, as the two are compared as strings.
std::string entry(const char* name, HWND window, WPARAM wParam) {
    return std::string(name) + " " + std::to_string(window) + " " + std::to_string(wParam);
}

class Activation : public Windows {
protected:
    void TearDown() override {
        // Takes the activation away while the fixture is still whole, so that no test hands an
        // active window to the next.
        SetActiveWindow(0);
        Windows::TearDown();
    }
};

TEST_F(Activation, ShowingActivatesAndFocusesAWindow) {
    HWND window = createProbe();
    resetProbe();
    zt::test::nullDriver().clearCalls();
    ShowWindow(window, SW_SHOW);
    // The window is shown and painted first and activated after that; the focus comes last.
    EXPECT_EQ(loggedMessages(window), (Messages{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_NCPAINT, WM_WINDOWPOSCHANGED,
                                                WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
    // The 0 of WM_SETFOCUS says that no window had the focus before.
    EXPECT_EQ(activationLog(),
              (std::vector<std::string>{entry("ncactivate", window, 1), entry("activate", window, WA_ACTIVE),
                                        entry("setfocus", window, 0)}));
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_EQ(GetFocus(), window);
    const auto calls = zt::test::nullDriver().calls();
    // The driver hears of the activation after its other calls for this showing, hence the look at
    // the last one.
    EXPECT_EQ(calls.back(), "activate " + std::to_string(window));
    DestroyWindow(window);
    EXPECT_EQ(GetActiveWindow(), 0u);
    EXPECT_EQ(GetForegroundWindow(), 0u);
}

TEST_F(Activation, ShowCommandsThatDoNotActivate) {
    HWND active = createProbe(WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), active);
    for (int32_t command : {SW_SHOWNOACTIVATE, SW_SHOWNA, SW_SHOWMINNOACTIVE}) {
        // A new window for each command, since one already visible would not show that the command
        // makes it so.
        HWND other = createProbe();
        ShowWindow(other, command);
        EXPECT_TRUE(IsWindowVisible(other)) << command;
        EXPECT_EQ(GetActiveWindow(), active) << command;
        DestroyWindow(other);
    }
    DestroyWindow(active);
}

TEST_F(Activation, TheActivationMovesBetweenWindows) {
    HWND first = createProbe(WS_VISIBLE);
    HWND second = createProbe();
    resetProbe();
    ShowWindow(second, SW_SHOW);
    // The window losing the activation is told before the one gaining it, and the focus moves only
    // after both. WM_KILLFOCUS names the window that gets the focus, WM_SETFOCUS the one that lost
    // it.
    EXPECT_EQ(activationLog(),
              (std::vector<std::string>{entry("ncactivate", first, 0), entry("activate", first, WA_INACTIVE),
                                        entry("ncactivate", second, 1), entry("activate", second, WA_ACTIVE),
                                        entry("killfocus", first, second), entry("setfocus", second, first)}));
    // WM_ACTIVATE names the other window in lParam.
    for (const Logged& l : messageLog) {
        if (l.message != WM_ACTIVATE) continue;
        EXPECT_EQ(static_cast<HWND>(l.lParam), l.window == first ? second : first);
    }
    // Hiding the active window passes the activation on.
    ShowWindow(second, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), first);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(Activation, TheOwnerTakesTheActivationBeforeAHigherWindow) {
    HWND owner = createProbe(WS_VISIBLE);
    HWND other = createProbe(WS_VISIBLE);
    HWND owned = createProbe(WS_POPUP | WS_VISIBLE, owner);
    EXPECT_EQ(GetActiveWindow(), owned);
    // The window named other was created after the owner and lies above it, so going by height
    // alone would activate it.
    DestroyWindow(owned);
    EXPECT_EQ(GetActiveWindow(), owner);
    // A disabled owner cannot take it: the next window does.
    owned = createProbe(WS_POPUP | WS_VISIBLE, owner);
    EnableWindow(owner, FALSE);
    ShowWindow(owned, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), other);
    DestroyWindow(owner);
    DestroyWindow(other);
}

TEST_F(Activation, AMinimisedWindowIsDeactivatedAsMinimised) {
    HWND window = createProbe(WS_VISIBLE);
    resetProbe();
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(GetActiveWindow(), 0u);
    // The low word says inactive, the high word minimised.
    EXPECT_EQ(activationLog(),
              (std::vector<std::string>{entry("ncactivate", window, 0), entry("activate", window, 0x10000),
                                        entry("killfocus", window, 0)}));
    resetProbe();
    // Shown minimised it is active without the focus.
    ShowWindow(window, SW_SHOWMINIMIZED);
    // 0x10001 is WA_ACTIVE in the low word and minimised in the high word; no WM_SETFOCUS follows.
    EXPECT_EQ(activationLog(),
              (std::vector<std::string>{entry("ncactivate", window, 1), entry("activate", window, 0x10001)}));
    EXPECT_EQ(GetFocus(), 0u);
    DestroyWindow(window);
}

TEST_F(Activation, FocusStaysInsideTheActiveWindow) {
    HWND top = createProbe(WS_VISIBLE);
    HWND child = createProbe(WS_CHILD | WS_VISIBLE, top);
    resetProbe();
    // SetFocus returns the window that had the focus, here the top-level window, which got it when
    // it was activated.
    EXPECT_EQ(SetFocus(child), top);
    EXPECT_EQ(activationLog(),
              (std::vector<std::string>{entry("killfocus", top, child), entry("setfocus", child, top)}));
    // Keys the driver gives the top-level window go to the focus window.
    zt::test::nullDriver().queueInput({top, WM_KEYUP, 'A', 0xC0000001, 0, {0, 0}});
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, 0, WM_KEYUP, WM_KEYUP, PM_REMOVE));
    EXPECT_EQ(m.hwnd, child);
    // Disabling the window around the focus takes the focus away.
    EnableWindow(top, FALSE);
    // The child itself was not disabled; it is enough that a window around it is.
    EXPECT_EQ(GetFocus(), 0u);
    EnableWindow(top, TRUE);
    // Focusing a window of an inactive top-level window activates that first.
    HWND other = createProbe(WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), other);
    SetFocus(child);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), child);
    DestroyWindow(child);
    // The focus of a destroyed child does not fall back to its parent.
    EXPECT_EQ(GetFocus(), 0u);
    DestroyWindow(top);
    DestroyWindow(other);
}

TEST_F(Activation, APressAsksAnInactiveWindowFirst) {
    // The two lie side by side without overlapping, and the second is shown without activation, so
    // a press on it meets an inactive window.
    HWND active = createProbe(WS_POPUP | WS_VISIBLE, 0, {0, 0, 50, 50});
    HWND clicked = createProbe(WS_POPUP, 0, {100, 0, 150, 50});
    ShowWindow(clicked, SW_SHOWNOACTIVATE);
    // One answer to WM_MOUSEACTIVATE, with whether the window then becomes active and whether the
    // press still comes out of the queue.
    struct Case {
        LRESULT answer;
        bool activates;
        bool delivered;
    };
    const Case cases[] = {
        {MA_NOACTIVATE, false, true},
        {MA_NOACTIVATEANDEAT, false, false},
        {MA_ACTIVATEANDEAT, true, false},
        {MA_ACTIVATE, true, true},
    };
    for (const Case& c : cases) {
        // Needed for each case, since MA_ACTIVATEANDEAT leaves the clicked window active and the
        // next press would then ask nothing.
        SetActiveWindow(active);
        resetProbe();
        // Only WM_MOUSEACTIVATE is answered by the hook, the one message it returns true for.
        probeHook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
            result = c.answer;
            return message == WM_MOUSEACTIVATE;
        };
        zt::test::nullDriver().queueInput({clicked, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), 0, {0, 0}});
        MSG m;
        bool delivered = false;
        while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
            // Noted from what PeekMessageW hands out, before dispatching: a press that was eaten
            // never gets this far.
            delivered = delivered || m.message == WM_LBUTTONDOWN;
            DispatchMessageW(&m);
        }
        EXPECT_EQ(GetActiveWindow() == clicked, c.activates) << c.answer;
        EXPECT_EQ(delivered, c.delivered) << c.answer;
        const Messages seen = loggedMessages(clicked);
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen[0], static_cast<UINT>(WM_NCHITTEST));
        EXPECT_EQ(seen[1], static_cast<UINT>(WM_MOUSEACTIVATE));
        EXPECT_EQ(messageLog[1].wParam, clicked);
        // The low word holds the result of the hit test that came just before, the high word the
        // mouse message: HTCLIENT is 1 and WM_LBUTTONDOWN 0x201, together 0x02010001.
        EXPECT_EQ(messageLog[1].lParam, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    }
    // A press into the active window asks nothing.
    resetProbe();
    // The last case answered MA_ACTIVATE, so the clicked window is the active one here.
    zt::test::nullDriver().queueInput({clicked, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), 0, {0, 0}});
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    EXPECT_EQ(loggedMessages(clicked), (Messages{WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN}));
    DestroyWindow(active);
    DestroyWindow(clicked);
}

TEST_F(Activation, SetWindowPosActivatesUnlessAskedNotTo) {
    HWND first = createProbe(WS_VISIBLE);
    HWND second = createProbe(WS_VISIBLE);
    // The second window, created last, is active; moving the first with SWP_NOACTIVATE must leave
    // it so, and the same move without that flag must not.
    SetWindowPos(first, 0, 1, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), second);
    SetWindowPos(first, 0, 2, 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(GetActiveWindow(), first);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(Activation, FlashingReachesTheDriver) {
    HWND window = createProbe();
    zt::test::nullDriver().clearCalls();
    FLASHWINFO info{sizeof info, window, FLASHW_ALL, 10, 50};
    EXPECT_TRUE(FlashWindowEx(&info));
    // The driver gets the flags, the count and the timeout as they were given; FLASHW_ALL is 3.
    EXPECT_EQ(zt::test::nullDriver().calls(),
              (std::vector<std::string>{"flash " + std::to_string(window) + " 3 10 50"}));
    // A cbSize other than that of the structure is refused.
    info.cbSize = 28;
    EXPECT_FALSE(FlashWindowEx(&info));
    DestroyWindow(window);
    // The right size is put back so that the refusal can only come from the destroyed window.
    info.cbSize = sizeof info;
    EXPECT_FALSE(FlashWindowEx(&info));
}

} // namespace
} // namespace host::test
