#pragma once
// The state behind the window functions of host/winsys/windows.h: the registered classes, every
// window with its longs, text, rectangles, update region and store, the z-order, the mouse
// capture and each thread's active and focus windows, under one lock. Only the window-system
// sources include this.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/kernel/errors.h"
#include "host/winsys/types.h"
#include "host/winsys/window_stores.h"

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
    RECT rect{};                     // in the parent's client coordinates for a child, on the screen otherwise
    RECT normalRect{};               // the restored rectangle while minimised or maximised
    bool restoreToMaximized = false; // minimised from maximised
    RECT client{};                   // the client area in window coordinates, as WM_NCCALCSIZE left it
    RECT update{};                   // what needs painting, in client coordinates; empty when nothing does
    bool eraseUpdate = false;
    WORD uiState = 0; // UISF_ bits
    DWORD thread = 0;
    std::vector<uint8_t> extra;
    // A visible top-level window's pixels (window_stores.h); a layered window keeps them hidden.
    WindowStore store;
    bool destroying = false;
};

// The windows of one thread that take the activation and the keys.
struct ThreadActivation {
    HWND active = 0;
    HWND focus = 0;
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
    HWND foreground = 0;
    std::map<DWORD, ThreadActivation> activation;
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
// Where the window's top left corner lies on the screen, and its rectangle there; where its
// client area starts on the screen, and that area there; under the lock.
POINT screenOrigin(const Window& w);
RECT screenRect(const Window& w);
POINT clientOrigin(const Window& w);
RECT clientScreenRect(const Window& w);
// The top-level window a window lies in (itself for a top-level one); under the lock.
Window* topLevelOf(Window& w);
// Visible with every window it lies in; under the lock.
bool shown(const Window& w);
// The window is the ancestor or lies inside it; false for no window. Under the lock.
bool liesWithin(const Window* w, HWND ancestor);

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
// Fits the store of a top-level window to its size and visibility (window_stores.h); under the lock.
void fitStore(Window& w);
// Tells the driver the window's screen rectangle and visibility, its store fitted first.
void reportChange(HWND window);
// The move and size messages of SetWindowPos, ShowWindow and creation.
void moveWindow(WINDOWPOS pos);
// Neither the window nor a parent it lies in is disabled; false for a window that does not exist.
bool takesInput(HWND window);
// Stores the window's text and tells the driver; FALSE for a window that does not exist.
BOOL storeText(HWND window, const char16_t* text);

// Frames (placement/window_frames.cpp): the client rectangle a style leaves inside a window
// rectangle (same coordinates); WM_NCCALCSIZE after a change of size or frame, keeping the client
// area it answers.
RECT clientInside(const RECT& windowRect, DWORD style);
void recalculateClient(HWND window, const RECT& oldRect, const RECT& oldClient);
// The z-order (placement/z_order.cpp), under the lock: moves the window as SetWindowPos's
// insertion place says, setting or clearing WS_EX_TOPMOST; whether no window of its group (its
// siblings, or the topmost or the other top-level windows) lies above it.
void placeInZOrder(Window& w, HWND insertAfter);
bool onTop(const Window& w);

// Painting (painting/): adds a rectangle (client coordinates) to a shown window's update region,
// under the lock; the first window of the thread that needs painting (the one named, when one is),
// 0 for none, under the lock;
// what a move, resize, show or hide leaves to paint (for children, the parent's uncovered part
// too), answering whether the frame needs painting.
void invalidate(Window& w, const RECT& rect, bool erase);
HWND windowToPaint(DWORD thread, HWND only);
bool repaintAfterMove(HWND window, const RECT& oldRect, bool wasShown, bool reframed, bool redraw);

// Activation (activation/): gives the calling thread's activation to one of its top-level windows
// (0: none) with the messages the system sends, state being WA_ACTIVE or WA_CLICKACTIVE; passes
// the activation of a window that is leaving (hidden, minimised or destroyed) to its owner or the
// next top-level window, and takes the focus out of it.
void activate(HWND window, WORD state);
void passActivationOn(HWND leaving);

// Input (input/input_routing.cpp): what the system does with an input message as its thread
// takes it. Keys go to the focus window when it lies in the window they came to; mouse messages
// go to the capture window, or else ask the window what part of it the pointer is over
// (WM_NCHITTEST), ask an inactive top-level window whether a press activates it
// (WM_MOUSEACTIVATE), let it set the cursor (WM_SETCURSOR) and outside the client area become
// the non-client messages. False when the message is eaten.
bool routeInput(MSG& message);

} // namespace host::windowing
