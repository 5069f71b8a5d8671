// The system commands of the default procedure. Moving and sizing are the window manager's: the
// driver reports what the user did (window_manager.h), so SC_MOVE and SC_SIZE start nothing here.
#include "host/winsys/keyboard.h"
#include "host/winsys/windows.h"
#include "host/winsys/windows/default_handlers.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace windowing {

LRESULT defaultSystemCommand(HWND window, WPARAM wParam) {
    switch (wParam & 0xFFF0) {
    case SC_CLOSE:
        send(window, WM_CLOSE, 0, 0);
        break;
    case SC_MINIMIZE:
        ShowWindow(window, SW_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        ShowWindow(window, SW_SHOWMAXIMIZED);
        break;
    case SC_RESTORE:
        ShowWindow(window, SW_RESTORE);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT defaultSystemKey(HWND window, WPARAM wParam, LPARAM lParam) {
    // Alt+F4 closes the top-level window.
    if (wParam != VK_F4 || !(HIWORD(static_cast<uint64_t>(lParam)) & KF_ALTDOWN)) return 0;
    const HWND top = withWindow(window, HWND(0), [](Window& w) { return topLevelOf(w)->handle; });
    if (top) send(top, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}

} // namespace windowing

} // namespace host
