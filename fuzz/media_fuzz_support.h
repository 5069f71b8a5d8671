#pragma once
// What the media fuzz targets share: the modules started once.
#include "foundation/core/modules.h"
#include "media/modules.h"

namespace zt::fuzz {

inline void startMediaModules() {
    ModuleRegistry::global().add(foundationModules());
    ModuleRegistry::global().add(mediaModules());
    ModuleRegistry::global().startAll();
}

} // namespace zt::fuzz
