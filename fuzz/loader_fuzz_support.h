#pragma once
// What every picture fuzz target shares: the modules started once, the input as a stream, and
// the size past which legal pictures are skipped because each would take a gigabyte.
#include <cstddef>
#include <cstdint>

#include "foundation/core/modules.h"
#include "foundation/streams/stream.h"
#include "fuzz/fuzz_input.h"
#include "imaging/modules.h"

namespace zt::fuzz {

inline constexpr int64_t maxFuzzPixels = int64_t(1) << 22;

inline void startImagingModules() {
    ModuleRegistry::global().add(foundationModules());
    ModuleRegistry::global().add(imagingModules());
    ModuleRegistry::global().startAll();
}

} // namespace zt::fuzz
