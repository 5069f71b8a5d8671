#pragma once
#include "foundation/core/modules.h"

namespace zt {

// The drawing library's modules, in start order; they start after imaging's.
const ModuleList& drawingModules();

} // namespace zt
