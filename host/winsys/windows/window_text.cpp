/*
 * Text requests go to the window as messages through send, so the answer comes from whatever
 * handles them there, while storeText writes the text into the window's record.
 */
#include "host/winsys/windows.h"

#include "host/winsys/driver.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace windowing {

// A null text is stored as an empty one. The driver is told only after withWindow has found the
// window and finished with it.
BOOL storeText(HWND window, const char16_t* text) {
    std::u16string value = text ? text : u"";
    if (!withWindow(window, false, [&](Window& w) {
            w.text = value;
            return true;
        }))
        return FALSE;
    driver().windowTextChanged(window, value);
    return TRUE;
}

} // namespace windowing

BOOL SetWindowTextW(HWND window, const char16_t* text) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return static_cast<BOOL>(send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int32_t GetWindowTextLengthW(HWND window) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int32_t>(send(window, WM_GETTEXTLENGTH, 0, 0));
}

int32_t GetWindowTextW(HWND window, char16_t* buffer, int32_t bufferSize) {
    if (!buffer || bufferSize <= 0) return 0;
    // Emptied before the handle check, so a caller that ignores the 0 for a bad handle still finds
    // a terminated string.
    buffer[0] = 0;
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int32_t>(
        send(window, WM_GETTEXT, static_cast<WPARAM>(bufferSize), reinterpret_cast<LPARAM>(buffer)));
}

} // namespace host
