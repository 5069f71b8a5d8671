#pragma once
// The class the Win32 window backend registers for its windows, with the background brush of
// the window colour.
#include "drawing/color/color.h"
#include "foundation/threads/sync.h"
#include "host/winsys/types.h"

namespace zt {

// The accent colour (one of the toolkit's services); without one, the system's button-face
// colour, which becomes the accent colour. Opaque as a Color.
RgbTriple windowColour();
Color windowBackgroundColour();
// A solid brush of that colour, made again only when the colour changed.
host::HBRUSH windowBackgroundBrush();
// Once, on the first creation; a failure raises the system's error.
void registerWin32WindowClass();
// Serialises the marking of the backend being created with the creation itself.
CriticalSection& creationLock();

} // namespace zt
