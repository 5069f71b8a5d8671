/*
 * Checks a flash request's size field, then its window, and hands the values to the driver; no
 * flashing state is kept here.
 */
#include "host/winsys/activation.h"

#include "host/winsys/driver.h"
#include "host/winsys/windows.h"

namespace host {

BOOL FlashWindowEx(const FLASHWINFO* info) {
    if (!info || info->cbSize != sizeof(FLASHWINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!IsWindow(info->hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    driver().flashWindow(info->hwnd, info->dwFlags, info->uCount, info->dwTimeout);
    return TRUE;
}

} // namespace host
