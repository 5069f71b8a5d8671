#pragma once
#include "foundation/core/modules.h"

namespace zt {

// The drawing library's modules, in start order; programs add them after imagingModules, whose
// pictures they draw into.
const ModuleList& drawingModules();

} // namespace zt
