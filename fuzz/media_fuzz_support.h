#pragma once
// What the media fuzz targets share: the modules the media code needs (the imaging modules
// too, for the pictures frames become), started once, and the size past which an input is
// skipped.
#include <cstddef>

#include "foundation/core/modules.h"
#include "imaging/modules.h"
#include "media/modules.h"

namespace zt::fuzz {

inline constexpr std::size_t maxMediaInput = 1 << 20;

inline void startMediaModules() {
    ModuleRegistry::global().add(foundationModules());
    ModuleRegistry::global().add(imagingModules());
    ModuleRegistry::global().add(mediaModules());
    ModuleRegistry::global().startAll();
}

} // namespace zt::fuzz
