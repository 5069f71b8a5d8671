#pragma once
#include "foundation/core/modules.h"

namespace zt {

// The platform library's modules, in start order; they follow the foundation's.
const ModuleList& platformModules();

} // namespace zt
