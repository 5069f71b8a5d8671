/*
 * Keeps one capture window in the shared table, swapping it under the lock and telling the driver,
 * then the losing window, after the lock is released.
 */
#include "host/winsys/windows.h"

#include <utility>

#include "host/winsys/driver.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

HWND SetCapture(HWND window) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    HWND previous;
    {
        std::lock_guard guard(table().lock);
        previous = std::exchange(table().capture, window);
    }
    // Capturing 5 while 5 holds the capture tells nobody and just answers 5.
    if (previous != window) driver().mouseCaptured(window);
    if (previous && previous != window) send(previous, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(window));
    return previous;
}

BOOL ReleaseCapture() {
    HWND previous;
    {
        std::lock_guard guard(table().lock);
        previous = std::exchange(table().capture, 0);
    }
    if (previous) driver().mouseCaptured(0);
    if (previous) send(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard guard(table().lock);
    Window* w = lookup(table().capture);
    // Another thread's capture reads as 0 here.
    return w && w->thread == GetCurrentThreadId() ? w->handle : 0;
}

} // namespace host
