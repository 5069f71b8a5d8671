#pragma once
// The one rasterizer the box renderer and other occasional drawing share; main thread only.
#include "drawing/raster/rasterizer.h"

namespace zt {

// Made on first use and kept until the end of the run.
Rasterizer* sharedRasterizer();

// Frees it at the end of the run, so that the leak report stays empty.
void stopSharedRasterizerModule();

} // namespace zt
