#pragma once
// What the window manager does to windows, as the driver reports it on its thread. The core
// sends the messages the system sends around it, so that a program can take part.
#include "host/winsys/types.h"

namespace host {

// The user dragged an edge (WMSZ_) of a window to the proposed outer rectangle: WM_ENTERSIZEMOVE,
// WM_SIZING with the rectangle (which the window may change), the window moved to what it left,
// WM_EXITSIZEMOVE. The driver is told the rectangle the window ends with. Nothing for a window
// that does not exist or belongs to another thread.
void userSizedWindow(HWND window, WPARAM edge, const RECT& proposed);

} // namespace host
