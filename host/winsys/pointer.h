#pragma once
// The pointer's position on the screen, as the driver knows it.
#include "host/winsys/types.h"

namespace host {

// FALSE with ERROR_INVALID_PARAMETER for a null point.
BOOL GetCursorPos(POINT* point);
// Moves the pointer through the driver.
BOOL SetCursorPos(int32_t x, int32_t y);

} // namespace host
