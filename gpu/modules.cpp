#include "gpu/modules.h"

#include "gpu/device/device_manager.h"
#include "gpu/device/graphics_device.h"
#include "gpu/shaders/pixel_programs.h"
#include "gpu/tiles/cell_grid_settings.h"
#include "gpu/transitions/flips/flip_support.h"

namespace zt {

const ModuleList& gpuModules() {
    static const ModuleList modules{
        // Masks the floating-point exceptions and installs the GPU check and the device hook.
        {"deviceManager", startDeviceManagerModule, stopDeviceManagerModule},
        // The process's device ends before the manager's focus window and state.
        {"graphicsDevice", startGraphicsDeviceInstanceModule, stopGraphicsDeviceInstanceModule},
        {"transition backdrop", startTransitionBackdropModule, nullptr},
        // The built-in pixel programs in two tables; the first one's end saves the shader cache.
        {"pixel programs", startPixelProgramsModule, stopPixelProgramsModule},
        {"pixel programs, second table", startPixelProgramsSecondModule, stopPixelProgramsSecondModule},
        {"cell grid settings", nullptr, stopCellGridSettingsModule},
    };
    return modules;
}

} // namespace zt
