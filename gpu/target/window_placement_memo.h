#pragma once
// WindowPlacementMemo: what a window's last target set-up remembers across lost devices: the
// rectangle the window had (its monitor's when full screen), where a full-screen window is put
// back, and whether the next set-up must not take the screen exclusively.
#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref_counted_object.h"

namespace zt {

class ViewportSubject;

class WindowPlacementMemo : public RefCountedObject {
public:
    // The window's memo, or null; found, or made into its attached objects.
    static WindowPlacementMemo* of(ViewportSubject* window);
    static WindowPlacementMemo* findOrMake(ViewportSubject* window);

    Rect rect;
    bool suppressExclusive = false;
};

} // namespace zt
