#pragma once
// What the fuzz targets of the application shell share: the modules its code needs, started once.
#include "foundation/core/modules.h"

namespace zt::fuzz {

inline void startAppModules() {
    ModuleRegistry::global().add(foundationModules());
    ModuleRegistry::global().startAll();
}

} // namespace zt::fuzz
