/*
 * Asks the one global hook; a null callback short-circuits to true.
 */
#include "gui/services/paint_yield.h"

namespace zt {

PaintYieldHook paintYieldHook;

bool askPaintYieldHook(RefCountedObject* object) {
    return !paintYieldHook.callback || paintYieldHook.callback(paintYieldHook.data, object);
}

} // namespace zt
