#pragma once
// What every picture fuzz target shares besides fuzz_support.h: the imaging modules, and the size
// past which legal pictures are skipped because each would take a gigabyte.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "imaging/modules.h"

namespace zt::fuzz {

inline constexpr int64_t maxFuzzPixels = int64_t(1) << 22;

inline void startImagingModules() {
    ModuleRegistry::global().add(foundationModules());
    ModuleRegistry::global().add(imagingModules());
    ModuleRegistry::global().startAll();
}

} // namespace zt::fuzz
