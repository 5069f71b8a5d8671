#pragma once
// The paint-yield hook: long picture and skin work asks it between rows and steps, passing the
// object it works for, and stops when it answers false. The toolkit's yield mode installs it;
// without one the work goes on.
#include "foundation/core/ref_counted_object.h"

namespace zt {

struct PaintYieldHook {
    bool (*callback)(void* data, RefCountedObject* object) = nullptr;
    void* data = nullptr;
};

extern PaintYieldHook paintYieldHook;

// The hook's answer for object; true when no hook is installed.
bool askPaintYieldHook(RefCountedObject* object);

} // namespace zt
