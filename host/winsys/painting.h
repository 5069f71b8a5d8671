#pragma once
// Each window's update region: what needs painting, in client coordinates, kept as the rectangle
// around every part invalidated, and whether its background is to be erased. Only shown windows
// collect one; showing a window, or changing the size of a shown one, invalidates all of it. A
// window with an update region is painted when its thread's queue holds nothing else
// (GetMessageW and PeekMessageW give it WM_PAINT until the region is gone) or at once by
// UpdateWindow; BeginPaint (host/gdi) takes the region.
#include "host/winsys/types.h"

namespace host {

// A null rectangle stands for the whole client area; window 0 for every shown window.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// A rectangle that does not cover the whole region leaves it as it is.
BOOL ValidateRect(HWND window, const RECT* rect);
// FALSE, with an empty rectangle, when nothing needs painting. Erasing is BeginPaint's: erase
// changes nothing here.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Sends WM_PAINT when the window has an update region.
BOOL UpdateWindow(HWND window);

// BeginPaint's part: takes the update region, validating the window, and whether it was to be
// erased. FALSE for a window that does not exist.
BOOL takeUpdateRegion(HWND window, RECT* rect, bool* erase);

} // namespace host
