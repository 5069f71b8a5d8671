/*
 * Drives the default handling of system commands, Alt+F4 and the keyboard cue state by sending
 * messages to probe windows. The tests read the outcome from the window state and from the shared
 * message log, which is reset just before the step under test so that the positions in it are
 * known.
 */
#include <gtest/gtest.h>

#include "host/winsys/keyboard.h"
#include "host/winsys/messages.h"
#include "host/winsys/windows.h"
#include "tests/host/winsys/probe.h"

namespace host::test {
namespace {

TEST_F(Windows, SystemCommandsMinimiseMaximiseRestoreAndClose) {
    HWND window = createProbe(WS_CAPTION | WS_VISIBLE);
    SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(window));
    // The low four bits of the command must be masked off before it is compared, or this would
    // match no command.
    SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE | 2, 0); // the low bits are the system's own
    EXPECT_TRUE(IsZoomed(window));
    SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(window) || IsIconic(window));
    resetProbe();
    SendMessageW(window, WM_SYSCOMMAND, SC_SIZE | WMSZ_LEFT, 0); // the window manager's
    EXPECT_EQ(loggedMessages(window), (Messages{WM_SYSCOMMAND}));
    resetProbe();
    SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Entry 0 is the WM_SYSCOMMAND itself, so the close message it leads to is entry 1.
    EXPECT_EQ(loggedMessages(window).at(1), static_cast<UINT>(WM_CLOSE));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Windows, AltF4ClosesTheTopLevelWindow) {
    HWND top = createProbe(WS_CAPTION | WS_VISIBLE);
    HWND child = createProbe(WS_CHILD | WS_VISIBLE, top);
    // The layout of a key message: repeat count 1 in the low word, scan code 0x3E from bit 16, and
    // the Alt flag in bit 29.
    const LPARAM withAlt = static_cast<LPARAM>(1u | (0x3Eu | KF_ALTDOWN) << 16);
    SendMessageW(child, WM_SYSKEYDOWN, VK_F4, withAlt & ~(static_cast<LPARAM>(KF_ALTDOWN) << 16));
    EXPECT_TRUE(IsWindow(top)); // F4 alone
    resetProbe();
    SendMessageW(child, WM_SYSKEYDOWN, VK_F4, withAlt);
    std::vector<std::pair<HWND, UINT>> firstTwo;
    // Only the first three entries are kept, because closing the window logs further messages
    // after WM_CLOSE.
    for (const Logged& l : messageLog)
        if (firstTwo.size() < 3) firstTwo.emplace_back(l.window, l.message);
    EXPECT_EQ(firstTwo,
              (std::vector<std::pair<HWND, UINT>>{{child, WM_SYSKEYDOWN}, {top, WM_SYSCOMMAND}, {top, WM_CLOSE}}));
    EXPECT_EQ(messageLog[1].wParam, SC_CLOSE);
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(Windows, UiStateChangesGoUpAndComeDown) {
    HWND top = createProbe();
    HWND child = createProbe(WS_CHILD, top);
    HWND grandchild = createProbe(WS_CHILD, child);
    resetProbe();
    // The change climbs from the grandchild to the top window, which then sends the update down
    // through the whole tree.
    SendMessageW(grandchild, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    std::vector<std::pair<HWND, UINT>> seen;
    for (const Logged& l : messageLog) seen.emplace_back(l.window, l.message);
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{grandchild, WM_CHANGEUISTATE},
                                                        {child, WM_CHANGEUISTATE},
                                                        {top, WM_CHANGEUISTATE},
                                                        {top, WM_UPDATEUISTATE},
                                                        {child, WM_UPDATEUISTATE},
                                                        {grandchild, WM_UPDATEUISTATE}}));
    // 3 is UISF_HIDEFOCUS (1) together with UISF_HIDEACCEL (2).
    for (HWND h : {top, child, grandchild}) EXPECT_EQ(SendMessageW(h, WM_QUERYUISTATE, 0, 0), 3);
    // Sent to the top window directly; the grandchild still loses the flag, because the update
    // travels down.
    SendMessageW(top, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
    EXPECT_EQ(SendMessageW(grandchild, WM_QUERYUISTATE, 0, 0), UISF_HIDEFOCUS);
    DestroyWindow(top);
}

} // namespace
} // namespace host::test
