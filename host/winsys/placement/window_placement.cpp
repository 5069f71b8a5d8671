/*
 * Shows, hides, minimises, maximises and restores windows, and reads or sets their placement.
 * ShowWindow and SetWindowPlacement both go through changeShowState, which folds the command into
 * a state, rewrites the style bits and leaves the geometry and its messages to moveWindow. The
 * window's normalRect and restoreToMaximized carry what a later restore needs, so they have to be
 * written in step with the WS_MINIMIZE and WS_MAXIMIZE bits. The queries answer from the same
 * record and change nothing.
 */
#include "host/winsys/windows.h"

#include "host/winsys/driver.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace {

// Icons of minimised windows sit off-screen, as they do on the desktop.
constexpr RECT iconicRect{-32000, -32000, -32000 + 160, -32000 + 28};

// SW_RESTORE counts as normal here; changeShowState turns it into maximised where the window was
// minimised from that state.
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

// What the command does to the activation: the shows that activate, and the minimise that passes
// the activation on; the others leave it.
enum class ShowActivation { keeps, activates, passesOn };

// SW_MINIMIZE and SW_SHOWMINIMIZED reach the same state and differ only here: the first passes the
// activation on, the second activates the minimised window.
ShowActivation activationOf(int32_t command) {
    switch (command) {
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        return ShowActivation::activates;
    case SW_MINIMIZE:
        return ShowActivation::passesOn;
    default:
        return ShowActivation::keeps;
    }
}

// Minimises, maximises or restores the window as the command says; with show it also shows or
// hides it and activates a top-level window as the command says, without it a hidden window only
// takes on the state. Answers whether it was visible.
BOOL changeShowState(HWND window, int32_t command, bool show) {
    DWORD style = 0;
    if (!withWindow(window, false, [&](Window& w) {
            style = w.style;
            return true;
        }))
        return FALSE;
    bool wasVisible = (style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible) return FALSE;
        send(window, WM_SHOWWINDOW, FALSE, 0);
        // SWP_NOACTIVATE does not keep moveWindow from passing the activation on when it hides a
        // visible window.
        moveWindow({window, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE});
        return TRUE;
    }
    bool showing = show && !wasVisible;
    if (showing) send(window, WM_SHOWWINDOW, TRUE, 0);
    int32_t state = showState(command);
    // Restoring a window minimised from maximised maximises it again.
    if (command == SW_RESTORE &&
        withWindow(window, false, [](Window& w) { return (w.style & WS_MINIMIZE) && w.restoreToMaximized; }))
        state = SW_SHOWMAXIMIZED;
    DWORD stateBits = state == SW_SHOWMINIMIZED ? WS_MINIMIZE : state == SW_SHOWMAXIMIZED ? WS_MAXIMIZE : 0;
    RECT target{};
    RECT workArea = primaryDisplay().workArea;
    bool resized = withWindow(window, false, [&](Window& w) {
        // SW_SHOW has to leave here, since its stateBits are 0 and would otherwise read as a
        // restore.
        if (state == SW_SHOW || (w.style & (WS_MINIMIZE | WS_MAXIMIZE)) == stateBits) return false;
        if (state == SW_SHOWMINIMIZED) w.restoreToMaximized = (w.style & WS_MAXIMIZE) != 0;
        // Saved only when leaving the normal state: a window going from maximised to minimised
        // keeps the earlier normalRect, so a later SW_SHOWNORMAL still finds it.
        if (!(w.style & (WS_MINIMIZE | WS_MAXIMIZE))) w.normalRect = w.rect;
        w.style = (w.style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | stateBits;
        target = state == SW_SHOWMINIMIZED ? iconicRect : state == SW_SHOWMAXIMIZED ? workArea : w.normalRect;
        return true;
    });
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (showing ? SWP_SHOWWINDOW : 0);
    // The target is still all zeros when the state did not change, and without these flags the
    // window would shrink to nothing at 0,0.
    if (!resized) flags |= SWP_NOMOVE | SWP_NOSIZE;
    if (resized || showing) moveWindow({window, 0, target.left, target.top, width(target), height(target), flags});
    // moveWindow was told not to activate, so the activation is settled here, once the new state
    // is in place, and even when nothing moved.
    if (show && !(style & WS_CHILD)) {
        const ShowActivation activation = activationOf(command);
        if (activation == ShowActivation::activates) activate(window, WA_ACTIVE);
        if (activation == ShowActivation::passesOn) passActivationOn(window);
    }
    return wasVisible ? TRUE : FALSE;
}

} // namespace

BOOL ShowWindow(HWND window, int32_t command) {
    return changeShowState(window, command, true);
}

BOOL IsWindowVisible(HWND window) {
    // Held for as long as the pointer from lookup is in use.
    std::lock_guard guard(table().lock);
    Window* w = lookup(window);
    return w && shown(*w) ? TRUE : FALSE;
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
        placement->flags = (w.style & WS_MINIMIZE) && w.restoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
        placement->showCmd = w.style & WS_MINIMIZE   ? SW_SHOWMINIMIZED
                             : w.style & WS_MAXIMIZE ? SW_SHOWMAXIMIZED
                                                     : SW_SHOWNORMAL;
        placement->ptMinPosition = {-1, -1};
        placement->ptMaxPosition = {-1, -1};
        // While the window is minimised or maximised, rect is the icon's or the maximised one, so
        // the normal one comes from normalRect.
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
            w.normalRect = placement->rcNormalPosition;
            return true;
        }))
        return FALSE;
    const RECT& r = placement->rcNormalPosition;
    // A window in its normal state moves now, because changeShowState saves rect over normalRect
    // on leaving that state and would lose the new position. A minimised or maximised one picks
    // normalRect up when it is restored.
    if (restored) moveWindow({window, 0, r.left, r.top, width(r), height(r), SWP_NOZORDER | SWP_NOACTIVATE});
    // A hidden window takes on the state and stays hidden until it is shown.
    changeShowState(window, static_cast<int32_t>(placement->showCmd),
                    (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0);
    // Written last, since minimising in changeShowState sets restoreToMaximized from the style it
    // found.
    withWindow(window, false, [&](Window& w) {
        w.restoreToMaximized = (placement->flags & WPF_RESTORETOMAXIMIZED) != 0;
        return true;
    });
    return TRUE;
}

} // namespace host
