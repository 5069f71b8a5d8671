#pragma once
// The state behind the window functions of host/winsys/windows.h: the registered classes, every
// window with its longs, text and rectangle, the z-order and the mouse capture, under one lock.
// Only the window-system sources include this.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/kernel/errors.h"
#include "host/winsys/types.h"

namespace host::windowing {

struct WindowClass {
    ATOM atom = 0;
    std::u16string name;
    WNDCLASSEXW record{};
    int32_t windows = 0;
};

struct Window {
    HWND handle = 0;
    std::shared_ptr<WindowClass> windowClass;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = 0; // child windows only
    HWND owner = 0;  // top-level windows only
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = 0;
    std::u16string text;
    RECT rect{};       // in the parent's client coordinates for a child, on the screen otherwise
    RECT normalRect{}; // the restored rectangle while minimised or maximised
    DWORD thread = 0;
    std::vector<uint8_t> extra;
    bool destroying = false;
};

// The desktop window: not in the table, it covers the primary monitor and only answers queries.
constexpr HWND desktopWindow = 0x10010;

struct Table {
    std::mutex lock;
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::map<HWND, std::shared_ptr<Window>> windows;
    std::vector<HWND> zOrder; // bottom first
    HWND nextHandle = 0x10;
    ATOM nextAtom = 0xC000;
    HWND capture = 0;
};

Table& table();

inline bool isChild(const Window& w) {
    return (w.style & WS_CHILD) != 0;
}
inline int32_t width(const RECT& r) {
    return r.right - r.left;
}
inline int32_t height(const RECT& r) {
    return r.bottom - r.top;
}
inline RECT offset(RECT r, int32_t dx, int32_t dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The window of a handle, null when there is none. Callers hold the table lock.
Window* lookup(HWND handle);
// Where the window's top left corner lies on the screen, and its rectangle there; under the lock.
POINT screenOrigin(const Window& w);
RECT screenRect(const Window& w);

// Runs f on the window under the table lock; a window that does not exist sets the last error
// and gives the fallback.
template <typename F, typename R> R withWindow(HWND handle, R fallback, F f) {
    std::lock_guard guard(table().lock);
    Window* w = lookup(handle);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return fallback;
    }
    return f(*w);
}

// Calls the window's procedure directly, outside the lock; 0 for a window that does not exist.
LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Tells the driver the window's screen rectangle and visibility.
void reportChange(HWND window);
// The move and size messages of SetWindowPos, ShowWindow and creation.
void moveWindow(WINDOWPOS pos);
// Neither the window nor a parent it lies in is disabled; false for a window that does not exist.
bool takesInput(HWND window);
// Stores the window's text and tells the driver; FALSE for a window that does not exist.
BOOL storeText(HWND window, const char16_t* text);

} // namespace host::windowing
