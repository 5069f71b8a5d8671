#pragma once
// The system's STATIC class ("Static", registered without an instance, as system classes are):
// a label that paints its text in its font over the button face. Text drawing has pixels only in
// memory contexts, so the label draws into one and copies it to the window.
#include "host/winsys/types.h"

namespace host {

LRESULT staticControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace host
