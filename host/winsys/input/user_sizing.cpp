/*
 * Carries out an edge drag as one enter, size and exit sequence, on the window's own thread only.
 */
#include "host/winsys/window_manager.h"

#include "host/winsys/windows.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

void userSizedWindow(HWND window, WPARAM edge, const RECT& proposed) {
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return;
    RECT r = proposed;
    send(window, WM_ENTERSIZEMOVE, 0, 0);
    // The window may alter r through this pointer, so the resize below must follow and use r, not
    // proposed.
    send(window, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
    SetWindowPos(window, 0, r.left, r.top, width(r), height(r), SWP_NOZORDER | SWP_NOACTIVATE);
    send(window, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace host
