#pragma once
// The pointer's position on the screen, as the driver knows it.
#include "host/winsys/types.h"

namespace host {

// FALSE with ERROR_INVALID_PARAMETER for a null point.
BOOL GetCursorPos(POINT* point);

} // namespace host
