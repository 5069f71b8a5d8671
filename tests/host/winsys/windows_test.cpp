/*
 * Tests windows from creation to destruction, with their styles, text, geometry, show states, hit
 * testing, capture and classes. Each test makes probe windows, performs an operation and then
 * checks the window state, the shared message log, or both. Positions in the log matter, so a test
 * resets it after the setup whose messages it wants to ignore. Tests about monitors set the
 * displays on the null driver first.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "host/kernel/errors.h"
#include "host/winsys/driver.h"
#include "tests/host/winsys/probe.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

// The message log and the hook are shared by all tests, so the probe is reset on both sides of
// each one. Hooks capture local variables by reference and must not outlive the test that set
// them.
class Windows : public ::testing::Test {
protected:
    void SetUp() override { resetProbe(); }
    void TearDown() override { resetProbe(); }
};

using Messages = std::vector<UINT>;

TEST_F(Windows, CreationSendsItsMessagesInOrder) {
    HWND overlapped = createProbe();
    // With no style given the window is overlapped, the one kind here that is asked for its size
    // limits before WM_NCCREATE.
    Messages expected{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(loggedMessages(overlapped), expected);
    resetProbe();
    HWND child = createProbe(WS_CHILD, overlapped);
    expected.erase(expected.begin()); // no min-max query for child windows
    EXPECT_EQ(loggedMessages(child), expected);
    HWND popup = createProbe(WS_POPUP);
    EXPECT_EQ(loggedMessages(popup), expected);
    DestroyWindow(overlapped);
    DestroyWindow(popup);
}

TEST_F(Windows, RefusedCreationLeavesNoWindow) {
    for (UINT refused : {WM_NCCREATE, WM_CREATE}) {
        resetProbe();
        // Returning true makes the hook's result stand as the answer, but only for the message
        // being refused.
        probeHook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
            result = message == WM_CREATE ? -1 : 0;
            return message == refused;
        };
        EXPECT_EQ(createProbe(), 0u) << refused;
        ASSERT_FALSE(messageLog.empty());
        HWND tried = messageLog.front().window;
        EXPECT_FALSE(IsWindow(tried));
        // Even a window refused at WM_NCCREATE ends with WM_NCDESTROY, so a procedure can release
        // there what it set up.
        EXPECT_EQ(loggedMessages().back(), static_cast<UINT>(WM_NCDESTROY));
    }
}

TEST_F(Windows, HandlesAreNeverReused) {
    HWND first = createProbe();
    DestroyWindow(first);
    HWND second = createProbe();
    EXPECT_NE(first, second);
    EXPECT_FALSE(IsWindow(first));
    // The error is cleared first, since 0 alone could also be the style of a live window.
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
    // Owned windows are finished first. Then WM_DESTROY goes from parent to child and WM_NCDESTROY
    // comes back from child to parent.
    std::vector<std::pair<HWND, UINT>> expected{
        {owned, WM_DESTROY},      {owned, WM_NCDESTROY},      {top, WM_DESTROY},     {child, WM_DESTROY},
        {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY},
    };
    EXPECT_EQ(seen, expected);
    for (HWND h : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(Windows, StyleWritesAreAnnouncedAndMayBeChanged) {
    HWND window = createProbe();
    resetProbe();
    std::vector<STYLESTRUCT> changes;
    probeHook = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
        auto* change = reinterpret_cast<STYLESTRUCT*>(lParam);
        // Changing the record during WM_STYLECHANGING changes what is stored, which is why
        // WS_CAPTION is read back below.
        if (message == WM_STYLECHANGING && static_cast<int32_t>(wParam) == GWL_STYLE) change->styleNew |= WS_CAPTION;
        if (message == WM_STYLECHANGED) changes.push_back(*change);
        return false;
    };
    EXPECT_EQ(SetWindowLongPtrW(window, GWL_STYLE, WS_SYSMENU), 0);
    EXPECT_EQ(loggedMessages(window), (Messages{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE), WS_SYSMENU | WS_CAPTION);
    SetWindowLongPtrW(window, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE), WS_EX_TOOLWINDOW);
    // One entry for each of the two writes, style first and extended style second.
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
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_HWNDPARENT), static_cast<LONG_PTR>(owner));
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HWNDPARENT), static_cast<LONG_PTR>(window));
    EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(SetWindowLongPtrW(window, 8, -7), 0); // the class's extra bytes
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 42);
    EXPECT_EQ(GetWindowLongPtrW(window, 8), -7);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(window, 9), 0); // past the extra bytes
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    // Takes the owned popup and its child along, so they need no calls of their own.
    DestroyWindow(owner);
}

TEST_F(Windows, TextGoesThroughTheProcedure) {
    HWND window = createProbe();
    EXPECT_EQ(GetWindowTextLengthW(window), 5);
    resetProbe();
    EXPECT_TRUE(SetWindowTextW(window, u"hello world"));
    char16_t buffer[6];
    // The limit counts the terminator: 6 units give "hello" and a return value of 5.
    EXPECT_EQ(GetWindowTextW(window, buffer, 6), 5);
    EXPECT_EQ(std::u16string(buffer), u"hello");
    EXPECT_EQ(loggedMessages(window), (Messages{WM_SETTEXT, WM_GETTEXT}));
    DestroyWindow(window);
}

TEST_F(Windows, MovingSendsPositionMessages) {
    HWND window = createProbe();
    resetProbe();
    EXPECT_TRUE(SetWindowPos(window, 0, 5, 6, 70, 80, SWP_NOZORDER));
    // The move and size messages come after WM_WINDOWPOSCHANGED, at entries 2 and 3, which the
    // next checks rely on.
    EXPECT_EQ(loggedMessages(window), (Messages{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    EXPECT_EQ(messageLog[2].lParam, MAKELPARAM(5, 6));
    EXPECT_EQ(messageLog[3].lParam, MAKELPARAM(70, 80));
    RECT r;
    GetWindowRect(window, &r);
    // The call takes a width and height while the rectangle holds edges: 5 + 70 = 75 and 6 + 80 =
    // 86.
    EXPECT_EQ(r, (RECT{5, 6, 75, 86}));
    resetProbe();
    // SWP_NOMOVE makes the position 0, 0 be ignored, so there is no WM_MOVE.
    SetWindowPos(window, 0, 0, 0, 10, 10, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(loggedMessages(window), (Messages{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}));
    DestroyWindow(window);
}

TEST_F(Windows, ChildCoordinatesFollowTheParent) {
    HWND top = createProbe(0, 0, {100, 200, 400, 500});
    HWND child = createProbe(WS_CHILD, top, {10, 20, 60, 70});
    RECT r;
    GetWindowRect(child, &r);
    // A child's rectangle is given relative to its parent and reported in screen coordinates: 100
    // + 10 = 110, 200 + 20 = 220.
    EXPECT_EQ(r, (RECT{110, 220, 160, 270}));
    // Only the position is applied; SWP_NOSIZE keeps the zero width and height from shrinking the
    // window.
    SetWindowPos(top, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(child, &r);
    EXPECT_EQ(r, (RECT{10, 20, 60, 70}));
    POINT p{15, 25};
    ScreenToClient(child, &p);
    // The child now starts at 10, 20 on the screen, so 15, 25 lies 5, 5 inside it.
    EXPECT_EQ(p, (POINT{5, 5}));
    DestroyWindow(top);
}

TEST_F(Windows, MaximisedWindowsFillThePrimaryWorkAreaAndTheDesktopItsMonitor) {
    zt::test::ScopedDisplayFacts saved;
    // The secondary monitor is listed first, so the primary one has to be found by its flag and
    // not by its place.
    DisplayInfo second;
    second.primary = false;
    second.bounds = second.workArea = {-800, 0, 0, 600};
    DisplayInfo primary;
    primary.bounds = {0, 0, 1280, 1024};
    primary.workArea = {0, 30, 1280, 1024};
    zt::test::nullDriver().setDisplays({second, primary});
    HWND window = createProbe(0, 0, {10, 20, 110, 70});
    ShowWindow(window, SW_SHOWMAXIMIZED);
    RECT r;
    GetWindowRect(window, &r);
    // The work area begins at y = 30, so a window that filled the whole monitor would start at 0
    // and fail.
    EXPECT_EQ(r, (RECT{0, 30, 1280, 1024}));
    DestroyWindow(window);
    const HWND desktop = GetDesktopWindow();
    EXPECT_TRUE(IsWindow(desktop));
    EXPECT_EQ(GetDesktopWindow(), desktop);
    ASSERT_TRUE(GetWindowRect(desktop, &r));
    // The desktop covers the full bounds, not the work area.
    EXPECT_EQ(r, (RECT{0, 0, 1280, 1024}));
    ASSERT_TRUE(GetClientRect(desktop, &r));
    EXPECT_EQ(r, (RECT{0, 0, 1280, 1024}));
}

TEST_F(Windows, ShowStatesAndPlacement) {
    HWND window = createProbe(0, 0, {10, 20, 110, 70});
    // The return value is the earlier visibility, not success, so FALSE is right for a window that
    // was hidden.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(window));
    // The six creation messages fill entries 0 to 5, which puts the first message from ShowWindow
    // at 6.
    EXPECT_EQ(loggedMessages(window).at(6), static_cast<UINT>(WM_SHOWWINDOW));
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    // The normal rectangle is kept apart from the current one, so minimising does not lose it.
    EXPECT_EQ(placement.rcNormalPosition, (RECT{10, 20, 110, 70}));
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_NE(r, placement.rcNormalPosition);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_FALSE(IsIconic(window));
    resetProbe();
    // The window was minimised and then maximised in between, yet the restore still returns to the
    // first normal rectangle.
    ShowWindow(window, SW_RESTORE);
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{10, 20, 110, 70}));
    ASSERT_FALSE(messageLog.empty());
    EXPECT_EQ(messageLog.back().message, static_cast<UINT>(WM_SIZE));
    EXPECT_EQ(messageLog.back().wParam, SIZE_RESTORED);
    // The placement of a hidden window keeps its rectangle.
    ShowWindow(window, SW_HIDE);
    placement.rcNormalPosition = {1, 2, 3, 4};
    placement.showCmd = SW_HIDE;
    EXPECT_TRUE(SetWindowPlacement(window, &placement));
    EXPECT_FALSE(IsWindowVisible(window));
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{1, 2, 3, 4}));
    placement.showCmd = SW_SHOWMAXIMIZED;
    EXPECT_TRUE(SetWindowPlacement(window, &placement));
    EXPECT_FALSE(IsWindowVisible(window)); // a hidden window only takes on the state
    EXPECT_TRUE(IsZoomed(window));
    // SW_SHOW only makes the window visible and leaves it maximised, as the placement asked while
    // it was hidden.
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(IsZoomed(window));
    // A length that does not match the record is refused.
    placement.length = 40;
    EXPECT_FALSE(SetWindowPlacement(window, &placement));
    DestroyWindow(window);
}

TEST_F(Windows, WindowFromPointFindsTheDeepestVisibleWindow) {
    // The first two windows overlap from 50 to 100, and the one created later is on top. The child
    // covers 60 to 70 on the screen.
    HWND below = createProbe(WS_VISIBLE, 0, {0, 0, 100, 100});
    HWND above = createProbe(WS_VISIBLE, 0, {50, 50, 150, 150});
    HWND child = createProbe(WS_CHILD | WS_VISIBLE, above, {10, 10, 20, 20});
    EXPECT_EQ(WindowFromPoint({10, 10}), below);
    // 70 is the child's excluded right and bottom edge, so the point falls to its parent.
    EXPECT_EQ(WindowFromPoint({70, 70}), above);
    EXPECT_EQ(WindowFromPoint({65, 65}), child);
    EXPECT_EQ(WindowFromPoint({150, 150}), 0u); // right and bottom are outside
    ShowWindow(above, SW_HIDE);
    // Hiding the parent takes its visible child out of the search as well.
    EXPECT_EQ(WindowFromPoint({65, 65}), below);
    DestroyWindow(below);
    DestroyWindow(above);
}

TEST_F(Windows, CaptureChangesAreAnnounced) {
    HWND a = createProbe();
    HWND b = createProbe();
    resetProbe();
    EXPECT_EQ(SetCapture(a), 0u);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(GetCapture(), b);
    // Only the window that lost the capture is told. The first SetCapture took it from nobody and
    // so sent nothing.
    ASSERT_EQ(messageLog.size(), 1u);
    EXPECT_EQ(messageLog[0].window, a);
    EXPECT_EQ(messageLog[0].message, static_cast<UINT>(WM_CAPTURECHANGED));
    // The message carries the window that now has the capture.
    EXPECT_EQ(messageLog[0].lParam, static_cast<LPARAM>(b));
    // Destroying the window that holds the capture releases it.
    DestroyWindow(b);
    EXPECT_EQ(GetCapture(), 0u);
    DestroyWindow(a);
}

// A name differing only in case is the same class, and the class can be removed only when its last
// window is gone. Each refusal sets its own error code.
TEST_F(Windows, ClassRules) {
    WNDCLASSEXW record{};
    record.cbSize = sizeof record;
    record.lpfnWndProc = DefWindowProcW;
    record.lpszClassName = u"Rules";
    ATOM atom = RegisterClassExW(&record);
    EXPECT_NE(atom, 0);
    record.lpszClassName = u"RULES";
    EXPECT_EQ(RegisterClassExW(&record), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    HWND window = CreateWindowExW(0, u"rules", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
    EXPECT_NE(window, 0u);
    EXPECT_FALSE(UnregisterClassW(u"Rules", 0));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassW(u"Rules", 0));
    EXPECT_EQ(CreateWindowExW(0, u"Rules", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

} // namespace
} // namespace host::test
