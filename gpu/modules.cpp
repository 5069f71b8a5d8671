#include "gpu/modules.h"

#include "gpu/transitions/flips/flip_support.h"

namespace zt {

const ModuleList& gpuModules() {
    static const ModuleList modules{
        {"transition backdrop", startTransitionBackdropModule, nullptr},
    };
    return modules;
}

} // namespace zt
