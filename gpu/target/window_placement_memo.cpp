/*
 * Keeps a window's memo among its attached objects, searched by type and added only when none is
 * found.
 */
#include "gpu/target/window_placement_memo.h"

#include "platform/windows/viewport_subject.h"

namespace zt {

WindowPlacementMemo* WindowPlacementMemo::of(ViewportSubject* window) {
    ObjectList* attached = window->attachedObjects();
    for (int32_t i = 0; i < attached->count(); ++i)
        if (auto* memo = dynamic_cast<WindowPlacementMemo*>(attached->get(i))) return memo;
    return nullptr;
}

WindowPlacementMemo* WindowPlacementMemo::findOrMake(ViewportSubject* window) {
    if (WindowPlacementMemo* memo = of(window)) return memo;
    auto* memo = new WindowPlacementMemo;
    // Attached to the window, not to the render device, so it survives the device's teardown.
    window->attachedObjects()->add(memo);
    return memo;
}

} // namespace zt
