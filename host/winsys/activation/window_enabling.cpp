/*
 * Switches a window's disabled bit, with the messages and loss of focus that follow, and answers
 * whether a window can take input.
 */
#include "host/winsys/windows.h"

#include "host/winsys/activation.h"

#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace windowing {

bool takesInput(HWND window) {
    std::lock_guard guard(table().lock);
    Window* w = lookup(window);
    // One disabled ancestor blocks a child; the climb ends at the top-level window, so a disabled
    // owner does not count.
    for (; w; w = isChild(*w) ? lookup(w->parent) : nullptr)
        if (w->style & WS_DISABLED) return false;
    return lookup(window) != nullptr;
}

} // namespace windowing

BOOL EnableWindow(HWND window, BOOL enable) {
    bool wasDisabled = false;
    bool changed = false;
    if (!withWindow(window, false, [&](Window& w) {
            wasDisabled = (w.style & WS_DISABLED) != 0;
            // Disabled with enable 1 gives true, and the XOR clears the bit; disabled with enable
            // 0 changes nothing.
            changed = wasDisabled == (enable != FALSE);
            if (changed) w.style ^= WS_DISABLED;
            return true;
        }))
        return FALSE;
    if (changed && !enable) {
        // A window being disabled leaves its modes and gives up the keys.
        send(window, WM_CANCELMODE, 0, 0);
        // Read after WM_CANCELMODE, as its handler may have moved the focus.
        const HWND focus = GetFocus();
        bool focusInside = false;
        {
            std::lock_guard guard(table().lock);
            focusInside = liesWithin(lookup(focus), window);
        }
        if (focusInside) SetFocus(0);
    }
    if (changed) send(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    return withWindow(window, FALSE, [](Window& w) { return w.style & WS_DISABLED ? FALSE : TRUE; });
}

} // namespace host
