#pragma once
// Brushes and filled rectangles: solid brushes, the shared brushes of the system colours, and a
// system colour index plus one standing for its brush wherever a brush is asked for, as window
// classes name their background.
#include "host/gdi/gdi.h"

namespace host {

HBRUSH CreateSolidBrush(COLORREF color);
// Shared and never deleted; its colour is the system colour of the moment. 0 for an index
// beyond the table.
HBRUSH GetSysColorBrush(int32_t index);
// Fills the rectangle, cut to the context's clip box, with the brush's colour; 0 for no context
// or no brush.
int32_t FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// The colour a brush paints with; false for a handle of no brush. (DeleteObject frees brushes.)
bool brushColor(HBRUSH brush, COLORREF& color);

} // namespace host
