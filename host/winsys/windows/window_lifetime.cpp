/*
 * Creates and destroys windows, keeping the table, the driver and the window procedures in step.
 * Creation enters the window in the table first and then sends the creation messages, so a
 * procedure can already use the handle; a refusal goes through the normal destruction path.
 * Destruction takes owned windows first, then marks the whole subtree, sends the messages and
 * removes the entries. Messages go out with the table lock released, because procedures call back
 * into functions that take it.
 */
#include "host/winsys/windows.h"

#include <algorithm>
#include <unistd.h>
#include <utility>

#include "host/winsys/driver.h"
#include "host/winsys/messages.h"
#include "host/winsys/names.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace {

// Lists the window and its descendants with each parent ahead of its children. The lock is
// released before the recursion, since the nested call takes it again and the mutex is not
// recursive. Children already being destroyed are left to the call that marked them.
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
    if (it == t.windows.end()) return;
    // The class count must drop before the erase, which may release the window and its reference
    // to the class.
    --it->second->windowClass->windows;
    t.windows.erase(it);
    t.zOrder.erase(std::remove(t.zOrder.begin(), t.zOrder.end(), window), t.zOrder.end());
}

} // namespace

HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int32_t x,
                     int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
    // The calling thread will own the window, so its queue is set up before any message can
    // concern the new handle.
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
        if (parent && !lookup(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        auto w = std::make_shared<Window>();
        handle = t.nextHandle++;
        w->handle = handle;
        w->windowClass = windowClass;
        w->procedure = windowClass->record.lpfnWndProc;
        // These three states are held back so that ShowWindow makes the real transition at the
        // end; the creation record still carries the style as requested.
        w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        w->exStyle = exStyle;
        (style & WS_CHILD ? w->parent : w->owner) = parent;
        // For a child the menu argument carries the control id that GetDlgItem looks for.
        if (style & WS_CHILD) w->id = static_cast<LONG_PTR>(menu);
        w->instance = instance;
        // Negative sizes count as zero, so x 10 with width -5 gives left and right both 10.
        w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
        w->thread = GetCurrentThreadId();
        w->extra.assign(static_cast<std::size_t>(std::max(windowClass->record.cbWndExtra, 0)), 0);
        ++windowClass->windows;
        t.windows[handle] = w;
        // The handle has to be in the z-order list before it is placed among its siblings or the
        // other top-level windows.
        t.zOrder.push_back(handle);
        placeInZOrder(*w, HWND_TOP);
    }
    driver().windowCreated(handle);
    // This arrives before WM_NCCREATE, so a procedure must cope with it before it has set up data
    // of its own.
    if (!(style & (WS_CHILD | WS_POPUP))) {
        RECT area = primaryDisplay().workArea;
        MINMAXINFO info{};
        info.ptMaxSize = {area.right - area.left, area.bottom - area.top};
        info.ptMaxPosition = {area.left, area.top};
        info.ptMaxTrackSize = info.ptMaxSize;
        send(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    }
    CREATESTRUCTW create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    // Zero from WM_NCCREATE refuses the window; DefWindowProcW answers TRUE.
    if (!send(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        DestroyWindow(handle);
        return 0;
    }
    RECT windowRect{};
    withWindow(handle, false, [&](Window& w) {
        windowRect = w.rect;
        return true;
    });
    RECT client = windowRect;
    send(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    // The procedure answers in the window rectangle's coordinates, while the table keeps the
    // client area relative to the window corner. A window at 100,50 whose client area starts at
    // 108,80 stores 8,30.
    client = offset(client, -windowRect.left, -windowRect.top);
    // An answer turned inside out becomes an empty client area, so later widths and heights are
    // not negative.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    withWindow(handle, false, [&](Window& w) {
        w.client = client;
        return true;
    });
    if (send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return 0;
    }
    // The procedure may have destroyed the window while handling WM_CREATE without returning -1.
    if (!IsWindow(handle)) return 0;
    send(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(windowing::width(client), windowing::height(client)));
    send(handle, WM_MOVE, 0, MAKELPARAM(x + client.left, y + client.top));
    if (style & WS_MINIMIZE)
        ShowWindow(handle, SW_SHOWMINIMIZED);
    else if (style & WS_MAXIMIZE)
        ShowWindow(handle, SW_SHOWMAXIMIZED);
    else if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL DestroyWindow(HWND window) {
    // A window can be destroyed only by the thread that created it. One already marked as being
    // destroyed gives FALSE, which stops a handler of WM_DESTROY from starting the destruction
    // again.
    bool ownThread = false;
    bool known = withWindow(window, false, [&](Window& w) {
        ownThread = w.thread == GetCurrentThreadId();
        return !w.destroying;
    });
    if (!known) return FALSE;
    if (!ownThread) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Owned handles are gathered first, because destroying them changes the map being walked and
    // takes the lock.
    std::vector<HWND> owned;
    {
        std::lock_guard guard(table().lock);
        for (auto& [h, w] : table().windows)
            if (!isChild(*w) && w->owner == window && !w->destroying) owned.push_back(h);
    }
    for (HWND h : owned) DestroyWindow(h);
    // A window goes out of sight first, and the activation and the keys leave it.
    if (IsWindowVisible(window))
        moveWindow({window, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE});
    passActivationOn(window);
    std::vector<HWND> subtree;
    collectSubtree(window, subtree);
    HWND lostCapture = 0;
    {
        Table& t = table();
        std::lock_guard guard(t.lock);
        for (HWND h : subtree) {
            // The whole subtree is marked before WM_DESTROY goes out, so a handler that destroys a
            // child of this window gets FALSE and each window is taken down once.
            if (Window* w = lookup(h)) w->destroying = true;
            if (t.capture == h) lostCapture = std::exchange(t.capture, 0);
        }
    }
    if (lostCapture) send(lostCapture, WM_CAPTURECHANGED, 0, 0);
    // WM_DESTROY runs from parent to child, while the children still exist. The loop after it runs
    // backwards, so for a parent A with child B the order is A, B for WM_DESTROY and B, A for
    // WM_NCDESTROY.
    for (HWND h : subtree) send(h, WM_DESTROY, 0, 0);
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        send(*it, WM_NCDESTROY, 0, 0);
        // The entry must outlive WM_NCDESTROY, since send finds the procedure through it; queued
        // messages are dropped once the handle is no longer known.
        removeWindow(*it);
        discardWindowMessages(*it);
        driver().windowDestroyed(*it);
    }
    return TRUE;
}

BOOL IsWindow(HWND window) {
    // The desktop window has no table entry, so a lookup would deny it.
    if (window == desktopWindow) return TRUE;
    std::lock_guard guard(table().lock);
    return lookup(window) ? TRUE : FALSE;
}

HWND GetDesktopWindow() {
    return desktopWindow;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    DWORD thread = withWindow(window, DWORD(0), [](Window& w) { return w.thread; });
    // The windows in the table belong to this process; an unknown handle gives 0 for both ids.
    if (processId) *processId = thread ? static_cast<DWORD>(getpid()) : 0;
    return thread;
}

} // namespace host
