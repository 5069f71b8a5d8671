#pragma once
// The window system lies beneath the graphics layer (host/gdi), yet its default procedure
// paints, erases backgrounds and shows cursors, whose device contexts, brushes and cursors are
// the graphics layer's. The graphics layer hands it these operations when it is connected
// (host::connectWindowGraphics); before that, the default procedure validates what it would
// paint, erases nothing and leaves the cursor as it is.
#include <cstdint>

#include "host/winsys/types.h"

namespace host {

struct GraphicsLayer {
    // BeginPaint and EndPaint of the window.
    void (*paint)(HWND window) = nullptr;
    // Fills the context's clip box with the brush (a brush, or a system colour index plus one).
    BOOL (*erase)(HDC dc, HBRUSH brush) = nullptr;
    // Shows the cursor, answering the one before.
    HCURSOR (*setCursor)(HCURSOR cursor) = nullptr;
    // The shared cursor of a system cursor's IDC_ id.
    HCURSOR (*systemCursor)(uintptr_t id) = nullptr;
};

void setGraphicsLayer(const GraphicsLayer& layer);

} // namespace host
