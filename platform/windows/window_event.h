#pragma once
// Window events: how a native window records a change of its state, whether the backend reports
// what the system did or the window applies a change the backend did not take itself.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/types.h"

namespace zt {

// Event kinds, and what each changes in the window.
enum WindowEventKind : int32_t {
    windowActivated = 0,      // active := true, unless a modal child takes the activation
    windowDeactivated = 1,    // active := false
    windowTitleChanged = 2,   // title
    windowCaptureChanged = 3, // notification only
    windowCursorChanged = 4,  // cursorId
    windowVisibilityChanged = 5,
    windowMoved = 6,   // the bounds moved to position, their size kept
    windowResized = 7, // the bounds resized to size, their top-left kept
    windowStandaloneChanged = 8,
    windowTopmostChanged = 9,
    windowPlacementChanged = 10, // 0 normal, 1 minimised, 2 maximised, 3 minimised from maximised
    windowTypeChanged = 11,
    windowOptionsChanged = 12,
    windowNonClientPress = 13, // notification only
};

// The highest kind that can be dispatched, and the highest that can be notified.
constexpr int32_t lastDispatchedWindowEvent = windowOptionsChanged;
constexpr int32_t lastWindowEvent = windowNonClientPress;

// Option bits.
constexpr int32_t optionSystemMenu = 1;
constexpr int32_t optionMinimiseBox = 2;
constexpr int32_t optionMaximiseBox = 4;
constexpr int32_t optionContextHelp = 8;

// One event, copied by value; only the fields of its kind mean anything.
struct WindowEvent {
    int32_t kind = 0;
    PixelPoint position;
    int32_t width = 0;
    int32_t height = 0;
    String title;
    int32_t cursorId = 0;
    bool visible = false;
    bool standalone = false;
    bool topmost = false;
    int32_t placementState = 0;
    int32_t windowType = 0;
    int32_t options = 0;
};

} // namespace zt
