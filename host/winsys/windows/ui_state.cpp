// The UI state: whether a window shows focus rectangles and keyboard cues. A change goes up to the
// top-level window, which sets its state and tells every window inside it.
#include <vector>

#include "host/winsys/windows/default_handlers.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

namespace {

constexpr WORD knownBits = UISF_HIDEFOCUS | UISF_HIDEACCEL | UISF_ACTIVE;

} // namespace

namespace windowing {

LRESULT defaultUiState(HWND window, UINT message, WPARAM wParam) {
    const WORD action = LOWORD(wParam);
    const WORD bits = HIWORD(wParam) & knownBits;
    HWND parent = 0;
    WORD state = 0;
    std::vector<HWND> children;
    if (!withWindow(window, false, [&](Window& w) {
            parent = isChild(w) ? w.parent : 0;
            state = w.uiState;
            return true;
        }))
        return 0;
    if (message == WM_QUERYUISTATE) return state;
    if (message == WM_CHANGEUISTATE) {
        send(parent ? parent : window, parent ? WM_CHANGEUISTATE : WM_UPDATEUISTATE, wParam, 0);
        return 0;
    }
    // Initialising hides what the set bits name, as after input from the mouse: nothing here
    // tells the keyboard's input apart.
    if (action == UIS_SET || action == UIS_INITIALIZE) state |= bits;
    if (action == UIS_CLEAR) state &= static_cast<WORD>(~bits);
    {
        std::lock_guard guard(table().lock);
        if (Window* w = lookup(window)) w->uiState = state;
        for (HWND h : table().zOrder)
            if (Window* c = lookup(h); c && isChild(*c) && c->parent == window) children.push_back(h);
    }
    for (HWND child : children) send(child, WM_UPDATEUISTATE, wParam, 0);
    return 0;
}

} // namespace windowing

} // namespace host
