/*
 * Changes and follows the links between windows, where a child's link is its parent and a
 * top-level window's link is its owner. SetParent keeps these links free of loops, and GetDlgItem
 * searches them downwards by control id.
 */
#include "host/winsys/windows.h"

#include <utility>

#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace {

// The window a child hangs from, or the owner of a top-level window.
HWND above(const Window& w) {
    return isChild(w) ? w.parent : w.owner;
}

} // namespace

HWND SetParent(HWND window, HWND newParent) {
    HWND previous = 0;
    {
        std::lock_guard guard(table().lock);
        Window* w = lookup(window);
        if (!w || (newParent && !lookup(newParent))) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // A cycle would make coordinates, destruction and ownership walk for ever.
        for (Window* a = lookup(newParent); a; a = lookup(above(*a)))
            if (a == w) {
                // If B is a child of A, putting A under B walks from B up to A and is refused, as
                // is a window made its own parent.
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
        // The stored rectangle stays as it is, so a child moves on the screen with its new
        // parent's client area.
        previous = std::exchange(isChild(*w) ? w->parent : w->owner, newParent);
    }
    reportChange(window);
    return previous;
}

HWND GetParent(HWND window) {
    return withWindow(window, HWND(0), [](Window& w) { return above(w); });
}

HWND GetDlgItem(HWND dialog, int32_t id) {
    std::lock_guard guard(table().lock);
    if (!lookup(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Only direct children count. Handles grow with creation and the map is ordered, so among
    // equal ids the oldest window is found.
    for (const auto& [handle, w] : table().windows)
        if (isChild(*w) && w->parent == dialog && w->id == id) return handle;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return 0;
}

} // namespace host
