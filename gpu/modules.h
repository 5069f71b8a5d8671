#pragma once
#include "foundation/core/modules.h"

namespace zt {

// The GPU library's modules, in start order; programs add them after the platform's.
const ModuleList& gpuModules();

} // namespace zt
