#pragma once
// Activation, the foreground and the keyboard focus. Each thread has an active window (one of
// its top-level windows, which gets WM_NCACTIVATE and WM_ACTIVATE as it gains and loses the
// activation) and a focus window inside it (WM_SETFOCUS, WM_KILLFOCUS), which takes the keys the
// driver gives the top-level window. The foreground window is the one the user works with: the
// window activated last. Showing a top-level window activates it unless the show command says
// otherwise; hiding, minimising or destroying the active window activates its owner, or else
// the next top-level window of the thread; a press into a window of an inactive top-level window
// asks it with WM_MOUSEACTIVATE whether to activate it.
#include "host/winsys/types.h"

namespace host {

// A top-level window of the calling thread (0: none); answers the previous one, 0 on failure.
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
// A window of the calling thread is activated; one of another thread only becomes the foreground
// window. FALSE for a window that does not exist.
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
// A window of the calling thread (0: none), its top-level window activated first; answers the
// previous focus window, 0 on failure.
HWND SetFocus(HWND window);
HWND GetFocus();

struct FLASHWINFO {
    UINT cbSize;
    HWND hwnd;
    DWORD dwFlags;
    UINT uCount;
    DWORD dwTimeout;
};
static_assert(sizeof(FLASHWINFO) == 32);

constexpr DWORD FLASHW_STOP = 0;
constexpr DWORD FLASHW_CAPTION = 1;
constexpr DWORD FLASHW_TRAY = 2;
constexpr DWORD FLASHW_ALL = 3;
// Until stopped; until the window comes to the foreground.
constexpr DWORD FLASHW_TIMER = 4;
constexpr DWORD FLASHW_TIMERNOFG = 12;

// Tells the driver to draw the user's eye to the window; FALSE for a size other than 32 or a
// window that does not exist.
BOOL FlashWindowEx(const FLASHWINFO* info);

} // namespace host
