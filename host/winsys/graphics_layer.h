#pragma once
// The window system lies beneath the graphics layer (host/gdi), yet its default procedure
// paints, erases backgrounds and shows cursors, whose device contexts, brushes and cursors are
// the graphics layer's; so are the icons a driver shows on windows. The graphics layer hands it
// these operations when it is connected (host::connectWindowGraphics); before that, the default
// procedure validates what it would paint, erases nothing and leaves the cursor as it is, and
// windows show no icon.
#include <cstdint>

#include "host/winsys/types.h"

namespace host {

struct CursorShape;

struct GraphicsLayer {
    // BeginPaint and EndPaint of the window.
    void (*paint)(HWND window) = nullptr;
    // Fills the context's clip box with the brush (a brush, or a system colour index plus one).
    BOOL (*erase)(HDC dc, HBRUSH brush) = nullptr;
    // Shows the cursor, answering the one before.
    HCURSOR (*setCursor)(HCURSOR cursor) = nullptr;
    // The shared cursor of a system cursor's IDC_ id.
    HCURSOR (*systemCursor)(uintptr_t id) = nullptr;
    // A copy of an icon's pixels; false for a handle that is no icon or has none (a system cursor).
    bool (*iconPixels)(HICON icon, CursorShape& shape) = nullptr;
};

void setGraphicsLayer(const GraphicsLayer& layer);
// The icon's pixels through the graphics layer; false without one.
bool iconPixels(HICON icon, CursorShape& shape);

} // namespace host
