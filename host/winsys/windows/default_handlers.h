#pragma once
// What DefWindowProcW does for the messages whose handling belongs to a concern of its own:
// frames, system commands, the UI state and what it asks of the graphics layer. Only the
// window-system sources include this.
#include "host/winsys/types.h"

namespace host::windowing {

// WM_NCCALCSIZE and WM_NCHITTEST (placement/window_frames.cpp).
LRESULT defaultCalcSize(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT defaultHitTest(HWND window, LPARAM lParam);
// WM_SYSCOMMAND, and Alt+F4 of WM_SYSKEYDOWN (windows/system_commands.cpp).
LRESULT defaultSystemCommand(HWND window, WPARAM wParam);
LRESULT defaultSystemKey(HWND window, WPARAM wParam, LPARAM lParam);
// WM_CHANGEUISTATE, WM_UPDATEUISTATE and WM_QUERYUISTATE (windows/ui_state.cpp).
LRESULT defaultUiState(HWND window, UINT message, WPARAM wParam);
// WM_PAINT, WM_ERASEBKGND and WM_SETCURSOR (windows/graphics_defaults.cpp).
LRESULT defaultPaint(HWND window);
LRESULT defaultErase(HWND window, WPARAM dc);
LRESULT defaultSetCursor(HWND window, WPARAM wParam, LPARAM lParam);

} // namespace host::windowing
