/*
 * Moves and reads the calling thread's focus, changing the record under the table lock and sending
 * the loser's message before the winner's once it is released.
 */
#include "host/winsys/activation.h"

#include <utility>

#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

HWND SetFocus(HWND window) {
    const DWORD thread = GetCurrentThreadId();
    HWND top = 0;
    if (window) {
        bool mine = withWindow(window, false, [&](Window& w) {
            top = topLevelOf(w)->handle;
            return w.thread == thread && !w.destroying;
        });
        if (!mine) return 0;
        if (GetActiveWindow() != top) activate(top, WA_ACTIVE);
    }
    HWND previous = 0;
    {
        std::lock_guard guard(table().lock);
        ThreadActivation& a = table().activation[thread];
        // Read only after the activation above, whose handlers may have moved the focus; a window
        // that already has it gets no messages.
        previous = lookup(a.focus) ? a.focus : 0;
        if (previous == window) return previous;
        a.focus = window;
    }
    if (previous) send(previous, WM_KILLFOCUS, static_cast<WPARAM>(window), 0);
    if (window) send(window, WM_SETFOCUS, static_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus() {
    std::lock_guard guard(table().lock);
    const HWND focus = table().activation[GetCurrentThreadId()].focus;
    return lookup(focus) ? focus : 0;
}

} // namespace host
