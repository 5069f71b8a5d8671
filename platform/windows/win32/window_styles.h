#pragma once
// What the Win32 window backend computes for its windows: the styles of a window type, state and
// options, the first rectangle of a window, and the placement state the system reports.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "host/winsys/types.h"

namespace zt {

struct WindowStyles {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    bool operator==(const WindowStyles&) const = default;
};

// Window types 0 (popup) to 6 with their frames; placement bit 0 minimised, bit 1 maximised;
// option bit 0 the system menu, bit 1 the minimise box, bit 2 the maximise box, bit 3 the
// context-help button. Another type is an assertion failure.
WindowStyles windowStyleForKind(int32_t placementState, int32_t type, int32_t options, bool visible, bool topmost);
// The options a type's window has of the owner's: all for types 1 to 3, type 5 without the
// maximise box, type 6 without either box, none for types 0 and 4.
int32_t windowOptionsForType(int32_t type, int32_t options);
// Three quarters of the primary work area less the frame (the caption added to the height),
// centred in it.
Rect defaultWindowRect();
// 0 normal, 1 minimised, 2 maximised, 3 minimised and restoring to maximised.
int32_t placementStateOf(host::HWND window);

} // namespace zt
