/*
 * Reads and writes the per-window values selected by an index: named negative indices reach fields
 * of the window, and non-negative ones are byte offsets into its extra bytes. Most writes are a
 * plain exchange under the table lock that returns the previous value. Style writes take another
 * path, because the window procedure is told before and after and must be called without the lock.
 */
#include "host/winsys/windows.h"

#include <algorithm>
#include <utility>

#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

LONG_PTR GetWindowLongPtrW(HWND window, int32_t index) {
    return withWindow(window, LONG_PTR(0), [&](Window& w) -> LONG_PTR {
        switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w.procedure);
        case GWLP_HINSTANCE:
            return static_cast<LONG_PTR>(w.instance);
        case GWLP_HWNDPARENT:
            // The same index names the parent of a child and the owner of a top-level window.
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
            // The whole value must fit: with 8 extra bytes and an 8-byte value, offset 0 passes,
            // while offset 1 would end at 9 and fails. The sign is tested first because the cast
            // would turn a negative index into a huge number.
            if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) {
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
            }
            LONG_PTR value;
            // The offset need not be aligned for the value, so it is copied byte by byte.
            std::copy_n(w.extra.data() + index, sizeof value, reinterpret_cast<uint8_t*>(&value));
            return value;
        }
    });
}

LONG_PTR SetWindowLongPtrW(HWND window, int32_t index, LONG_PTR value) {
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        // A result of 0 can also be a valid old style, so an unknown handle is reported here
        // before any message goes out.
        if (!IsWindow(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        STYLESTRUCT change{static_cast<DWORD>(GetWindowLongPtrW(window, index)), static_cast<DWORD>(value)};
        // The procedure gets a pointer to the change and may alter styleNew; what it leaves there
        // is what gets stored.
        send(window, WM_STYLECHANGING, static_cast<WPARAM>(static_cast<int64_t>(index)),
             reinterpret_cast<LPARAM>(&change));
        withWindow(window, false, [&](Window& w) {
            (index == GWL_STYLE ? w.style : w.exStyle) = change.styleNew;
            // The store follows visibility and the layered style.
            fitStore(w);
            return true;
        });
        send(window, WM_STYLECHANGED, static_cast<WPARAM>(static_cast<int64_t>(index)),
             reinterpret_cast<LPARAM>(&change));
        return change.styleOld;
    }
    return withWindow(window, LONG_PTR(0), [&](Window& w) -> LONG_PTR {
        switch (index) {
        case GWLP_WNDPROC:
            // The next message sent to the window uses the new procedure. The old one is returned
            // so that a subclass can pass messages on through CallWindowProcW.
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
            // The old bytes are read before the new ones overwrite them.
            std::copy_n(at, sizeof previous, reinterpret_cast<uint8_t*>(&previous));
            std::copy_n(reinterpret_cast<const uint8_t*>(&value), sizeof value, at);
            return previous;
        }
    });
}

} // namespace host
