#pragma once
#include "foundation/modules.h"

namespace zt {

// The imaging library's modules, in start order; programs add them after foundationModules.
const ModuleList& imagingModules();

} // namespace zt
