#pragma once
// Window classes and windows: creation and destruction with the messages they send, window
// procedures, window longs, text, position, show state and placement, and mouse capture.
// Windows belong to the thread that created them; only that thread changes them.
#include "host/winsys/types.h"

namespace host {

ATOM RegisterClassExW(const WNDCLASSEXW* record);
BOOL UnregisterClassW(const char16_t* className, HINSTANCE instance);
// The class registered under the name by the instance, with the procedure it was registered with;
// the record's name is the one asked for, its menu name null.
BOOL GetClassInfoW(HINSTANCE instance, const char16_t* className, WNDCLASSW* record);
// The background brush, cursor or icon of a window's class (GCLP_HBRBACKGROUND, GCLP_HCURSOR,
// GCLP_HICON), for every window of the class; the previous value is answered, 0 with
// ERROR_INVALID_INDEX for another index.
LONG_PTR GetClassLongPtrW(HWND window, int32_t index);
LONG_PTR SetClassLongPtrW(HWND window, int32_t index, LONG_PTR value);

HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int32_t x,
                     int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// The desktop window, which covers the primary monitor; only its rectangles can be asked for.
HWND GetDesktopWindow();
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
// A child window moves to the new parent, keeping its place in parent coordinates; a top-level
// window has no parent here, so it becomes owned by the new one. Answers the previous parent (or
// owner); 0 on failure, also for a parent that is the window itself or lies beneath it.
HWND SetParent(HWND window, HWND newParent);
// The parent of a child window, the owner of a top-level one.
HWND GetParent(HWND window);
// The child of the dialog with the control id; 0 with ERROR_CONTROL_ID_NOT_FOUND when none has it.
HWND GetDlgItem(HWND dialog, int32_t id);
// Sets or clears WS_DISABLED, sending WM_ENABLE when that changes; answers whether the window was
// disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LONG_PTR GetWindowLongPtrW(HWND window, int32_t index);
LONG_PTR SetWindowLongPtrW(HWND window, int32_t index, LONG_PTR value);

BOOL SetWindowTextW(HWND window, const char16_t* text);
int32_t GetWindowTextLengthW(HWND window);
int32_t GetWindowTextW(HWND window, char16_t* buffer, int32_t bufferSize);

BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, UINT flags);
BOOL ShowWindow(HWND window, int32_t command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
// The deepest visible window under a screen point, the topmost first.
HWND WindowFromPoint(POINT point);

HWND SetCapture(HWND window);
BOOL ReleaseCapture();
// The capture window when the calling thread's window holds the capture.
HWND GetCapture();

int32_t MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT flags);

} // namespace host
