/*
 * Reads and moves the pointer through the driver in virtual-screen coordinates; no position is
 * kept here, so each read asks anew.
 */
#include "host/winsys/pointer.h"

#include "host/kernel/errors.h"
#include "host/winsys/driver.h"

namespace host {

BOOL GetCursorPos(POINT* point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *point = driver().cursorPos();
    return TRUE;
}

BOOL SetCursorPos(int32_t x, int32_t y) {
    driver().moveCursor({x, y});
    return TRUE;
}

} // namespace host
