/*
 * Moves the activation between a thread's top-level windows and tells the windows, the driver and
 * the focus about it. The public setters and passActivationOn all end in activate, which changes
 * the thread's record and the shared foreground window under the table lock, then sends the
 * messages with the lock released. Handlers therefore already see the new state. Handles are
 * looked up on each reading, so one whose window is gone counts as 0.
 */
#include "host/winsys/activation.h"

#include <utility>

#include "host/winsys/driver.h"
#include "host/winsys/windows.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace {

// A focus that is not inside the active window goes: the keys follow the activation.
void dropFocusOutside(HWND active) {
    // The handle is taken out under the lock and messaged after it; with active 0 whatever focus
    // there is goes.
    HWND focus = 0;
    {
        std::lock_guard guard(table().lock);
        ThreadActivation& a = table().activation[GetCurrentThreadId()];
        if (!a.focus || (active && liesWithin(lookup(a.focus), active))) return;
        focus = std::exchange(a.focus, 0);
    }
    send(focus, WM_KILLFOCUS, 0, 0);
}

// Where the activation of a leaving window goes: its owner when that can take it, else the
// highest top-level window of the thread that can. Under the lock.
HWND successorOf(const Window& leaving) {
    // Windows owned by the leaving one are passed over. A minimised owner may still take the
    // activation, while the search below skips minimised windows.
    auto canTake = [&](const Window* w) {
        return w && w != &leaving && !isChild(*w) && w->thread == leaving.thread && !w->destroying &&
               (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && w->owner != leaving.handle;
    };
    if (Window* owner = lookup(leaving.owner); canTake(owner)) return owner->handle;
    const std::vector<HWND>& order = table().zOrder;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (Window* w = lookup(*it); canTake(w) && !(w->style & WS_MINIMIZE)) return *it;
    return 0;
}

} // namespace

namespace windowing {

// Ignores a child, another thread's window and one being destroyed without reporting it, so
// callers that must report failure check first. Going from 5 to 7, window 5 gets its two messages
// naming 7, then 7 gets its own naming 5.
void activate(HWND window, WORD state) {
    const DWORD thread = GetCurrentThreadId();
    HWND old = 0;
    bool raise = false;
    {
        std::lock_guard guard(table().lock);
        ThreadActivation& a = table().activation[thread];
        old = lookup(a.active) ? a.active : 0;
        if (old == window) return;
        if (window) {
            Window* w = lookup(window);
            if (!w || isChild(*w) || w->thread != thread || w->destroying) return;
            raise = !onTop(*w);
        }
        a.active = window;
        Table& t = table();
        // Deactivating to 0 clears the foreground only if the old window held it; another thread's
        // foreground window stays.
        if (window || t.foreground == old) t.foreground = window;
    }
    if (old) {
        send(old, WM_NCACTIVATE, FALSE, 0);
        send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), static_cast<LPARAM>(window));
    }
    if (window) {
        if (raise) moveWindow({window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE});
        send(window, WM_NCACTIVATE, TRUE, 0);
        send(window, WM_ACTIVATE, MAKEWPARAM(state, IsIconic(window)), static_cast<LPARAM>(old));
        driver().windowActivated(window);
    }
    // Comes last, so a focus that a WM_ACTIVATE handler placed inside the new window survives.
    dropFocusOutside(window);
}

void passActivationOn(HWND leaving) {
    HWND next = 0;
    {
        std::lock_guard guard(table().lock);
        Window* w = lookup(leaving);
        ThreadActivation& a = table().activation[GetCurrentThreadId()];
        // A window that is not active matters only if the focus lies inside it; next then equals
        // the active window and just the focus is dropped below.
        if (!w || a.active != leaving) {
            if (!w || !liesWithin(lookup(a.focus), leaving)) return;
            next = a.active;
        } else {
            next = successorOf(*w);
        }
    }
    if (next != GetActiveWindow()) {
        activate(next, WA_ACTIVE);
    } else {
        dropFocusOutside(0);
    }
}

} // namespace windowing

HWND SetActiveWindow(HWND window) {
    const HWND previous = GetActiveWindow();
    if (window) {
        // Checked here because activate would refuse such a window silently and the caller would
        // get the previous handle as if it had worked.
        const bool mine = withWindow(
            window, false, [](Window& w) { return !isChild(w) && w.thread == GetCurrentThreadId() && !w.destroying; });
        if (!mine) return 0;
    }
    activate(window, WA_ACTIVE);
    return previous;
}

HWND GetActiveWindow() {
    std::lock_guard guard(table().lock);
    const HWND active = table().activation[GetCurrentThreadId()].active;
    return lookup(active) ? active : 0;
}

BOOL SetForegroundWindow(HWND window) {
    HWND top = 0;
    bool mine = false;
    if (!withWindow(window, false, [&](Window& w) {
            // A child stands for its top-level window. For another thread only the foreground
            // record changes, with no messages sent.
            top = topLevelOf(w)->handle;
            mine = w.thread == GetCurrentThreadId();
            return true;
        }))
        return FALSE;
    if (mine) {
        activate(top, WA_ACTIVE);
    } else {
        std::lock_guard guard(table().lock);
        table().foreground = top;
    }
    return TRUE;
}

HWND GetForegroundWindow() {
    std::lock_guard guard(table().lock);
    return lookup(table().foreground) ? table().foreground : 0;
}

} // namespace host
