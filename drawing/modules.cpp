#include "drawing/modules.h"

#include "drawing/raster/shared_rasterizer.h"

namespace zt {

const ModuleList& drawingModules() {
    static const ModuleList modules{
        {"shared rasterizer", nullptr, stopSharedRasterizerModule},
    };
    return modules;
}

} // namespace zt
