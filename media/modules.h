#pragma once
#include "foundation/core/modules.h"

namespace zt {

// The media library's modules, in start order; programs add them after foundationModules.
const ModuleList& mediaModules();

} // namespace zt
