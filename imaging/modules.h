#pragma once
#include "foundation/core/modules.h"

namespace zt {

// The imaging library's modules, in start order; programs add them after foundationModules.
const ModuleList& imagingModules();

} // namespace zt
