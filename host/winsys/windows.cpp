/*
 * Keeps one process-wide table of window classes and windows behind a mutex and answers the window
 * calls from it. A call reads or changes a record under the lock, releases it, and only then sends
 * messages or tells the driver, because a window procedure may call back into these functions.
 * SetWindowPos, ShowWindow and SetWindowPlacement share one path that updates the rectangle,
 * reports it to the driver and sends WM_WINDOWPOSCHANGED, from which the default procedure derives
 * WM_MOVE and WM_SIZE. Creation puts a window in the table before its first message, and
 * destruction removes it after its last.
 */
#include "host/winsys/windows.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/kernel/errors.h"
#include "host/winsys/driver.h"
#include "host/winsys/messages.h"
#include "host/winsys/names.h"

namespace host {

namespace {

struct WindowClass {
    ATOM atom = 0;
    // Holds the result of foldedName, so a name must be folded the same way before it is compared
    // with this.
    std::u16string name;
    WNDCLASSEXW record{};
    // Number of windows in the table that use this class; UnregisterClassW refuses while it is
    // above zero.
    int32_t windows = 0;
};

struct Window {
    HWND handle = 0;
    std::shared_ptr<WindowClass> windowClass;
    // Starts as the class's procedure and can be replaced for this window alone through
    // GWLP_WNDPROC.
    WNDPROC procedure = nullptr;
    // The WS_VISIBLE, WS_MINIMIZE and WS_MAXIMIZE bits here are the show state itself; no separate
    // copy exists that could disagree.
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
    // Zero-filled bytes, cbWndExtra of them, addressed by the non-negative indexes of the window
    // long functions.
    std::vector<uint8_t> extra;
    // Set before WM_DESTROY goes out, so a handler that calls DestroyWindow again gets FALSE
    // instead of starting a second teardown.
    bool destroying = false;
};

// The desktop window: not in the table, it covers the primary monitor and only answers queries.
constexpr HWND desktopWindow = 0x10010;

// Icons of minimised windows sit off-screen, as they do on the desktop.
constexpr RECT iconicRect{-32000, -32000, -32000 + 160, -32000 + 28};

// The mutex is not recursive: code that holds it must not call send, withWindow or any function
// here that locks for itself.
struct Table {
    std::mutex lock;
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::map<HWND, std::shared_ptr<Window>> windows;
    // Child and top-level windows share this one list; new windows go to the end, which is the
    // top, so hit testing walks it backwards.
    std::vector<HWND> zOrder; // bottom first
    HWND nextHandle = 0x10;
    ATOM nextAtom = 0xC000;
    HWND capture = 0;
};

// The table is built on first use, which C++ makes thread-safe and independent of the order in
// which other statics are initialised.
Table& table() {
    static Table t;
    return t;
}

bool isChild(const Window& w) {
    return (w.style & WS_CHILD) != 0;
}
int32_t width(const RECT& r) {
    return r.right - r.left;
}
int32_t height(const RECT& r) {
    return r.bottom - r.top;
}
RECT offset(RECT r, int32_t dx, int32_t dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Callers hold the table lock.
Window* lookup(HWND handle) {
    auto& windows = table().windows;
    auto it = windows.find(handle);
    // The raw pointer is good only while the lock is held, since another thread may remove the
    // window as soon as it is released.
    return it == windows.end() ? nullptr : it->second.get();
}

// Adds up positions along the parent chain, so the caller must hold the table lock. A child at
// (10, 20) in a top-level window at (100, 50) gives (110, 70). If the parent is gone, the child's
// own position stands alone.
POINT screenOrigin(const Window& w) {
    POINT p{w.rect.left, w.rect.top};
    if (isChild(w))
        if (Window* parent = lookup(w.parent)) {
            POINT o = screenOrigin(*parent);
            p = {p.x + o.x, p.y + o.y};
        }
    return p;
}

RECT screenRect(const Window& w) {
    POINT o = screenOrigin(w);
    return {o.x, o.y, o.x + width(w.rect), o.y + height(w.rect)};
}

// Runs f on the window under the table lock; a window that does not exist sets the last error
// and gives the fallback.
template <typename F, typename R> R withWindow(HWND handle, R fallback, F f) {
    // The lock stays held while f runs, so f may only touch the table; messages and driver calls
    // have to wait until this returns.
    std::lock_guard guard(table().lock);
    Window* w = lookup(handle);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return fallback;
    }
    return f(*w);
}

// Copies the procedure pointer out under the lock and calls it after release, on the calling
// thread. A procedure can therefore use any window function, and a window that has vanished in the
// meantime simply answers 0.
LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure = withWindow(window, WNDPROC(nullptr), [](Window& w) { return w.procedure; });
    if (!procedure) return 0;
    return procedure(window, message, wParam, lParam);
}

// Takes a snapshot under the lock and calls the driver without it. The rectangle is in screen
// coordinates for child windows too.
void reportChange(HWND window) {
    RECT r{};
    bool visible = false;
    bool known = withWindow(window, false, [&](Window& w) {
        r = screenRect(w);
        visible = (w.style & WS_VISIBLE) != 0;
        return true;
    });
    if (known) driver().windowChanged(window, r, visible);
}

// The move and size messages of SetWindowPos, ShowWindow and creation.
void moveWindow(WINDOWPOS pos) {
    // The procedure gets a pointer to the local copy, so whatever it changes in position, size or
    // flags is what gets applied below.
    send(pos.hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    bool known = withWindow(pos.hwnd, false, [&](Window& w) {
        // Shifts all four edges, so moving keeps the size: {10, 10, 110, 60} moved to (30, 40)
        // becomes {30, 40, 130, 90}. The size step then works from the new left and top.
        if (!(pos.flags & SWP_NOMOVE)) w.rect = offset(w.rect, pos.x - w.rect.left, pos.y - w.rect.top);
        if (!(pos.flags & SWP_NOSIZE)) {
            w.rect.right = w.rect.left + std::max(pos.cx, 0);
            w.rect.bottom = w.rect.top + std::max(pos.cy, 0);
        }
        if (pos.flags & SWP_SHOWWINDOW) w.style |= WS_VISIBLE;
        if (pos.flags & SWP_HIDEWINDOW) w.style &= ~WS_VISIBLE;
        // Writes the resulting geometry back, so WM_WINDOWPOSCHANGED carries real values even
        // where SWP_NOMOVE or SWP_NOSIZE made the caller's numbers meaningless.
        pos.x = w.rect.left;
        pos.y = w.rect.top;
        pos.cx = width(w.rect);
        pos.cy = height(w.rect);
        return true;
    });
    // The handler of WM_WINDOWPOSCHANGING may have destroyed the window.
    if (!known) return;
    reportChange(pos.hwnd);
    send(pos.hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

// Appends the window before its children, giving a parent-first order that DestroyWindow relies
// on. The children are copied out first because each recursive call takes the lock again.
void collectSubtree(HWND window, std::vector<HWND>& out) {
    out.push_back(window);
    std::vector<HWND> children;
    {
        std::lock_guard guard(table().lock);
        for (HWND h : table().zOrder)
            if (Window* w = lookup(h); w && isChild(*w) && w->parent == window && !w->destroying) children.push_back(h);
    }
    for (HWND child : children) collectSubtree(child, out);
}

void removeWindow(HWND window) {
    Table& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.windows.find(window);
    // A window that is already gone is left alone, so the class count cannot drop twice for it.
    if (it == t.windows.end()) return;
    // Has to come before the erase, which may free the window that leads to the class.
    --it->second->windowClass->windows;
    t.windows.erase(it);
    t.zOrder.erase(std::remove(t.zOrder.begin(), t.zOrder.end(), window), t.zOrder.end());
}

// Null text is stored as empty text. The driver is told after the lock is released, from the local
// copy.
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

// Reduces a show command to minimised, maximised, normal or SW_SHOW, so SW_RESTORE and
// SW_SHOWDEFAULT both become SW_SHOWNORMAL. SW_HIDE has to be dealt with before this, as it would
// fall into the default.
int32_t showState(int32_t command) {
    switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        return SW_SHOWMINIMIZED;
    case SW_SHOWMAXIMIZED:
        return SW_SHOWMAXIMIZED;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        return SW_SHOWNORMAL;
    default:
        return SW_SHOW; // keeps the current state
    }
}

// Minimises, maximises or restores the window as the command says; with show it also shows or
// hides it, without it a hidden window only takes on the state. Answers whether it was visible.
BOOL changeShowState(HWND window, int32_t command, bool show) {
    DWORD style = 0;
    if (!withWindow(window, false, [&](Window& w) {
            style = w.style;
            return true;
        }))
        return FALSE;
    bool wasVisible = (style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        // Hiding a hidden window sends no messages.
        if (!wasVisible) return FALSE;
        send(window, WM_SHOWWINDOW, FALSE, 0);
        moveWindow({window, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE});
        return TRUE;
    }
    bool showing = show && !wasVisible;
    if (showing) send(window, WM_SHOWWINDOW, TRUE, 0);
    int32_t state = showState(command);
    // Zero stands for the normal state and also results from SW_SHOW, which is why the check below
    // tests for SW_SHOW separately.
    DWORD stateBits = state == SW_SHOWMINIMIZED ? WS_MINIMIZE : state == SW_SHOWMAXIMIZED ? WS_MAXIMIZE : 0;
    RECT target{};
    RECT workArea = primaryDisplay().workArea;
    bool resized = withWindow(window, false, [&](Window& w) {
        if (state == SW_SHOW || (w.style & (WS_MINIMIZE | WS_MAXIMIZE)) == stateBits) return false;
        // Saved only when leaving the normal state. A window at {100, 100, 500, 400} that is
        // minimised, then maximised, then restored returns to that rectangle, because the second
        // step does not overwrite it with the off-screen icon position.
        if (!(w.style & (WS_MINIMIZE | WS_MAXIMIZE))) w.normalRect = w.rect;
        w.style = (w.style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | stateBits;
        target = state == SW_SHOWMINIMIZED ? iconicRect : state == SW_SHOWMAXIMIZED ? workArea : w.normalRect;
        return true;
    });
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (showing ? SWP_SHOWWINDOW : 0);
    // Without a state change the target is still all zeros, and these flags keep it from being
    // applied.
    if (!resized) flags |= SWP_NOMOVE | SWP_NOSIZE;
    // A window already visible and in the wanted state gets no position messages at all.
    if (resized || showing) moveWindow({window, 0, target.left, target.top, width(target), height(target), flags});
    return wasVisible ? TRUE : FALSE;
}

} // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* record) {
    if (!record || record->cbSize != sizeof(WNDCLASSEXW) || !record->lpszClassName || !*record->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Table& t = table();
    std::lock_guard guard(t.lock);
    std::u16string name = foldedName(record->lpszClassName);
    for (auto& c : t.classes)
        if (c->name == name && c->record.hInstance == record->hInstance) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_shared<WindowClass>();
    c->atom = t.nextAtom++;
    c->name = name;
    c->record = *record;
    // Both strings belong to the caller and may not outlive the call, so the stored copy must not
    // keep pointing at them.
    c->record.lpszClassName = nullptr;
    c->record.lpszMenuName = nullptr;
    t.classes.push_back(c);
    return c->atom;
}

BOOL UnregisterClassW(const char16_t* className, HINSTANCE instance) {
    Table& t = table();
    std::lock_guard guard(t.lock);
    std::u16string name = foldedName(className);
    for (auto it = t.classes.begin(); it != t.classes.end(); ++it)
        if ((*it)->name == name && (*it)->record.hInstance == instance) {
            // A class in use stays registered, and the caller can try again once its last window
            // has been removed.
            if ((*it)->windows > 0) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
            t.classes.erase(it);
            return TRUE;
        }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int32_t x,
                     int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
    ensureMessageQueue();
    Table& t = table();
    HWND handle = 0;
    {
        std::lock_guard guard(t.lock);
        std::u16string name = foldedName(className);
        std::shared_ptr<WindowClass> windowClass;
        for (auto& c : t.classes)
            if (c->name == name) windowClass = c;
        if (!windowClass) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return 0;
        }
        // A parent or owner is optional, but a non-zero one must be in the table.
        if (parent && !lookup(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        auto w = std::make_shared<Window>();
        handle = t.nextHandle++;
        w->handle = handle;
        w->windowClass = windowClass;
        w->procedure = windowClass->record.lpfnWndProc;
        // The show bits are held back so that the ShowWindow call at the end sees a real change
        // and sends its messages.
        w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        w->exStyle = exStyle;
        (style & WS_CHILD ? w->parent : w->owner) = parent;
        // For a child window the menu argument carries the control id, not a menu.
        if (style & WS_CHILD) w->id = static_cast<LONG_PTR>(menu);
        w->instance = instance;
        w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
        w->thread = GetCurrentThreadId();
        w->extra.assign(static_cast<std::size_t>(std::max(windowClass->record.cbWndExtra, 0)), 0);
        // Counted under the same lock that found the class, so it cannot be unregistered between
        // the lookup and this point.
        ++windowClass->windows;
        t.windows[handle] = w;
        t.zOrder.push_back(handle);
    }
    // Comes before any message, so the driver already knows the window when a handler makes a call
    // that reaches it.
    driver().windowCreated(handle);
    // Only windows that are neither child nor popup are asked, with the primary work area filled
    // in as the defaults.
    if (!(style & (WS_CHILD | WS_POPUP))) {
        RECT area = primaryDisplay().workArea;
        MINMAXINFO info{};
        info.ptMaxSize = {area.right - area.left, area.bottom - area.top};
        info.ptMaxPosition = {area.left, area.top};
        info.ptMaxTrackSize = info.ptMaxSize;
        send(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    }
    // Carries the style as the caller gave it, show bits included, unlike the style stored in the
    // window. Height comes before width and y before x in this structure.
    CREATESTRUCTW create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    // A zero answer cancels creation. The default procedure stores the window text here, so a
    // procedure that keeps this message to itself starts with empty text.
    if (!send(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        DestroyWindow(handle);
        return 0;
    }
    RECT client{x, y, x + width, y + height};
    send(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    // Here -1 cancels creation, whereas any other answer, 0 included, lets it go on.
    if (send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return 0;
    }
    // A handler may have destroyed the window during WM_CREATE and still have returned success.
    if (!IsWindow(handle)) return 0;
    // The initial rectangle was set without going through moveWindow, so its size and position are
    // announced directly.
    send(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    send(handle, WM_MOVE, 0, MAKELPARAM(x, y));
    // The show bits held back earlier take effect now; if several are set, minimised wins over
    // maximised and both win over plain showing.
    if (style & WS_MINIMIZE)
        ShowWindow(handle, SW_SHOWMINIMIZED);
    else if (style & WS_MAXIMIZE)
        ShowWindow(handle, SW_SHOWMAXIMIZED);
    else if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL DestroyWindow(HWND window) {
    bool ownThread = false;
    bool known = withWindow(window, false, [&](Window& w) {
        ownThread = w.thread == GetCurrentThreadId();
        return !w.destroying;
    });
    if (!known) return FALSE;
    // Only the thread that created the window may destroy it.
    if (!ownThread) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Handles are gathered first because each DestroyWindow call takes the lock and erases from
    // the map this loop walks.
    std::vector<HWND> owned;
    {
        std::lock_guard guard(table().lock);
        for (auto& [h, w] : table().windows)
            if (!isChild(*w) && w->owner == window && !w->destroying) owned.push_back(h);
    }
    // Owned windows are torn down before their owner receives WM_DESTROY.
    for (HWND h : owned) DestroyWindow(h);
    std::vector<HWND> subtree;
    collectSubtree(window, subtree);
    HWND lostCapture = 0;
    {
        Table& t = table();
        std::lock_guard guard(t.lock);
        // Marking the whole subtree and dropping its capture happen under one lock, before any
        // handler runs and could start destroying parts of it.
        for (HWND h : subtree) {
            if (Window* w = lookup(h)) w->destroying = true;
            if (t.capture == h) lostCapture = std::exchange(t.capture, 0);
        }
    }
    if (lostCapture) send(lostCapture, WM_CAPTURECHANGED, 0, 0);
    // Parents hear WM_DESTROY before their children, while the children still exist. For A
    // containing B containing C, WM_DESTROY goes to A, B, C and WM_NCDESTROY to C, B, A.
    for (HWND h : subtree) send(h, WM_DESTROY, 0, 0);
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        send(*it, WM_NCDESTROY, 0, 0);
        // Must follow WM_NCDESTROY, because send finds the procedure through the table.
        removeWindow(*it);
        discardWindowMessages(*it);
        driver().windowDestroyed(*it);
    }
    return TRUE;
}

BOOL IsWindow(HWND window) {
    // The desktop window is not in the table, so it has to be recognised by its handle.
    if (window == desktopWindow) return TRUE;
    std::lock_guard guard(table().lock);
    return lookup(window) ? TRUE : FALSE;
}

HWND GetDesktopWindow() {
    return desktopWindow;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    DWORD thread = withWindow(window, DWORD(0), [](Window& w) { return w.thread; });
    // An unknown window gives process id 0; every window in the table belongs to this process.
    if (processId) *processId = thread ? static_cast<DWORD>(getpid()) : 0;
    return thread;
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The text goes straight into the record here, without a WM_SETTEXT message.
        if (create && create->lpszName) storeText(window, create->lpszName);
        return TRUE;
    }
    case WM_SETTEXT:
        return storeText(window, reinterpret_cast<const char16_t*>(lParam));
    case WM_GETTEXTLENGTH:
        return withWindow(window, LRESULT(0), [](Window& w) { return static_cast<LRESULT>(w.text.size()); });
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (!buffer || wParam == 0) return 0;
        return withWindow(window, LRESULT(0), [&](Window& w) {
            // wParam counts the terminating zero too. With "Hello" and a buffer of 4, three
            // characters and the zero are written and the answer is 3.
            std::size_t n = std::min<std::size_t>(w.text.size(), wParam - 1);
            std::copy_n(w.text.begin(), n, buffer);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        });
    }
    case WM_CLOSE:
        // Closing destroys by default; a procedure that wants to keep the window open handles
        // WM_CLOSE and does not pass it on.
        DestroyWindow(window);
        return 0;
    // Windows have no frame of their own yet: every point is in the client area.
    case WM_NCHITTEST:
        return HTCLIENT;
    // WM_MOVE and WM_SIZE for later changes come from here, so a procedure that handles
    // WM_WINDOWPOSCHANGED without passing it on does not receive them.
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos) return 0;
        DWORD style = withWindow(window, DWORD(0), [](Window& w) { return w.style; });
        if (!(pos->flags & SWP_NOMOVE)) send(window, WM_MOVE, 0, MAKELPARAM(pos->x, pos->y));
        if (!(pos->flags & SWP_NOSIZE)) {
            WPARAM kind = style & WS_MINIMIZE ? SIZE_MINIMIZED : style & WS_MAXIMIZE ? SIZE_MAXIMIZED : SIZE_RESTORED;
            send(window, WM_SIZE, kind, MAKELPARAM(pos->cx, pos->cy));
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Negative indexes name the fixed fields, and the others are byte offsets into the extra bytes.
LONG_PTR GetWindowLongPtrW(HWND window, int32_t index) {
    return withWindow(window, LONG_PTR(0), [&](Window& w) -> LONG_PTR {
        switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w.procedure);
        case GWLP_HINSTANCE:
            return static_cast<LONG_PTR>(w.instance);
        case GWLP_HWNDPARENT:
            return static_cast<LONG_PTR>(isChild(w) ? w.parent : w.owner);
        case GWLP_ID:
            return w.id;
        case GWL_STYLE:
            return w.style;
        case GWL_EXSTYLE:
            return w.exStyle;
        case GWLP_USERDATA:
            return w.userData;
        default:
            // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, offset 8 is
            // accepted and 9 is not. The sign is tested first because the cast would turn a
            // negative index into a huge one.
            if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) {
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
            }
            LONG_PTR value;
            // Copied byte by byte because the offset need not be aligned for a LONG_PTR.
            std::copy_n(w.extra.data() + index, sizeof value, reinterpret_cast<uint8_t*>(&value));
            return value;
        }
    });
}

LONG_PTR SetWindowLongPtrW(HWND window, int32_t index, LONG_PTR value) {
    // Style changes send messages before and after, so they cannot run inside withWindow like the
    // other indexes.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        if (!IsWindow(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        STYLESTRUCT change{static_cast<DWORD>(GetWindowLongPtrW(window, index)), static_cast<DWORD>(value)};
        send(window, WM_STYLECHANGING, static_cast<WPARAM>(static_cast<int64_t>(index)),
             reinterpret_cast<LPARAM>(&change));
        // Stores styleNew as the WM_STYLECHANGING handler left it, which may differ from the value
        // passed in.
        withWindow(window, false, [&](Window& w) {
            (index == GWL_STYLE ? w.style : w.exStyle) = change.styleNew;
            return true;
        });
        send(window, WM_STYLECHANGED, static_cast<WPARAM>(static_cast<int64_t>(index)),
             reinterpret_cast<LPARAM>(&change));
        return change.styleOld;
    }
    return withWindow(window, LONG_PTR(0), [&](Window& w) -> LONG_PTR {
        switch (index) {
        case GWLP_WNDPROC:
            // The previous procedure is returned so that a subclassing caller can hand messages on
            // to it through CallWindowProcW.
            return reinterpret_cast<LONG_PTR>(std::exchange(w.procedure, reinterpret_cast<WNDPROC>(value)));
        case GWLP_HINSTANCE:
            return static_cast<LONG_PTR>(std::exchange(w.instance, static_cast<HINSTANCE>(value)));
        case GWLP_HWNDPARENT:
            return static_cast<LONG_PTR>(std::exchange(isChild(w) ? w.parent : w.owner, static_cast<HWND>(value)));
        case GWLP_ID:
            return std::exchange(w.id, value);
        case GWLP_USERDATA:
            return std::exchange(w.userData, value);
        default:
            if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) {
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
            }
            LONG_PTR previous;
            uint8_t* at = w.extra.data() + index;
            std::copy_n(at, sizeof previous, reinterpret_cast<uint8_t*>(&previous));
            std::copy_n(reinterpret_cast<const uint8_t*>(&value), sizeof value, at);
            return previous;
        }
    });
}

BOOL SetWindowTextW(HWND window, const char16_t* text) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes through the window procedure instead of storing directly, so a window can keep or
    // change its text in its own way.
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
    // Terminated before anything can fail, so the caller finds an empty string even for an unknown
    // window.
    buffer[0] = 0;
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int32_t>(
        send(window, WM_GETTEXT, static_cast<WPARAM>(bufferSize), reinterpret_cast<LPARAM>(buffer)));
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (window == desktopWindow) {
        if (rect) *rect = primaryDisplay().bounds;
        return TRUE;
    }
    return withWindow(window, FALSE, [&](Window& w) {
        if (rect) *rect = screenRect(w);
        return TRUE;
    });
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (window == desktopWindow) {
        const RECT r = primaryDisplay().bounds;
        if (rect) *rect = {0, 0, width(r), height(r)};
        return TRUE;
    }
    return withWindow(window, FALSE, [&](Window& w) {
        // The client area is as large as the window, only moved to the origin: {100, 50, 400, 250}
        // gives {0, 0, 300, 200}.
        if (rect) *rect = {0, 0, width(w.rect), height(w.rect)};
        return TRUE;
    });
}

BOOL ScreenToClient(HWND window, POINT* point) {
    return withWindow(window, FALSE, [&](Window& w) {
        // With the client origin at (110, 70), screen point (115, 90) becomes (5, 20);
        // ClientToScreen adds the same origin back.
        POINT o = screenOrigin(w);
        if (point) *point = {point->x - o.x, point->y - o.y};
        return TRUE;
    });
}

BOOL ClientToScreen(HWND window, POINT* point) {
    return withWindow(window, FALSE, [&](Window& w) {
        POINT o = screenOrigin(w);
        if (point) *point = {point->x + o.x, point->y + o.y};
        return TRUE;
    });
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, UINT flags) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    moveWindow({window, insertAfter, x, y, width, height, flags});
    return TRUE;
}

BOOL ShowWindow(HWND window, int32_t command) {
    return changeShowState(window, command, true);
}

BOOL IsWindowVisible(HWND window) {
    std::lock_guard guard(table().lock);
    // A child counts as visible only if it and each ancestor up to the top-level window have
    // WS_VISIBLE. A chain that breaks off at a missing parent gives FALSE.
    for (Window* w = lookup(window); w; w = isChild(*w) ? lookup(w->parent) : nullptr) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!isChild(*w)) return TRUE;
    }
    return FALSE;
}

BOOL IsIconic(HWND window) {
    return withWindow(window, FALSE, [](Window& w) { return w.style & WS_MINIMIZE ? TRUE : FALSE; });
}

BOOL IsZoomed(HWND window) {
    return withWindow(window, FALSE, [](Window& w) { return w.style & WS_MAXIMIZE ? TRUE : FALSE; });
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    if (!placement) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return withWindow(window, FALSE, [&](Window& w) {
        bool restored = !(w.style & (WS_MINIMIZE | WS_MAXIMIZE));
        placement->flags = 0;
        placement->showCmd = w.style & WS_MINIMIZE   ? SW_SHOWMINIMIZED
                             : w.style & WS_MAXIMIZE ? SW_SHOWMAXIMIZED
                                                     : SW_SHOWNORMAL;
        placement->ptMinPosition = {-1, -1};
        placement->ptMaxPosition = {-1, -1};
        // The saved rectangle is only kept up to date for minimised or maximised windows, so a
        // window in the normal state reports its current one.
        placement->rcNormalPosition = restored ? w.rect : w.normalRect;
        return TRUE;
    });
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool restored = false;
    if (!withWindow(window, false, [&](Window& w) {
            restored = !(w.style & (WS_MINIMIZE | WS_MAXIMIZE));
            // Stored whatever the state, so that a minimised or maximised window later restores to
            // the new rectangle.
            w.normalRect = placement->rcNormalPosition;
            return true;
        }))
        return FALSE;
    const RECT& r = placement->rcNormalPosition;
    // Only a window in the normal state moves at once, and this must precede the state change,
    // which saves the current rectangle as the one to restore.
    if (restored) moveWindow({window, 0, r.left, r.top, width(r), height(r), SWP_NOZORDER | SWP_NOACTIVATE});
    // A hidden window takes on the state and stays hidden until it is shown.
    changeShowState(window, static_cast<int32_t>(placement->showCmd),
                    (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0);
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    std::lock_guard guard(table().lock);
    auto contains = [&](const Window& w) {
        // Right and bottom edges are outside, so windows that touch do not both claim the shared
        // edge.
        RECT r = screenRect(w);
        return (w.style & WS_VISIBLE) && point.x >= r.left && point.x < r.right && point.y >= r.top &&
               point.y < r.bottom;
    };
    const auto& order = table().zOrder;
    HWND found = 0;
    for (auto it = order.rbegin(); it != order.rend() && !found; ++it)
        if (Window* w = lookup(*it); w && !isChild(*w) && contains(*w)) found = *it;
    // Each round replaces the window found with its topmost visible child under the point and
    // stops when no child matches. A hidden child is passed over together with everything inside
    // it.
    for (bool deeper = found != 0; deeper;) {
        deeper = false;
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (Window* w = lookup(*it); w && isChild(*w) && w->parent == found && contains(*w)) {
                found = *it;
                deeper = true;
                break;
            }
    }
    return found;
}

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
    // The former holder is told after the lock is released, with the new holder in lParam.
    // Capturing again for the same window sends nothing.
    if (previous && previous != window) send(previous, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(window));
    return previous;
}

BOOL ReleaseCapture() {
    HWND previous;
    {
        std::lock_guard guard(table().lock);
        // Cleared before the message, so a handler that asks GetCapture already sees the capture
        // gone.
        previous = std::exchange(table().capture, 0);
    }
    if (previous) send(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard guard(table().lock);
    Window* w = lookup(table().capture);
    // A capture held by another thread's window is answered as 0.
    return w && w->thread == GetCurrentThreadId() ? w->handle : 0;
}

int32_t MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT flags) {
    return driver().messageBox(owner, text ? text : u"", caption ? caption : u"", flags);
}

} // namespace host
