/*
 * Holds the settings and process-wide objects that device work shares, and the window helpers it
 * uses. startDeviceManagerModule masks floating-point traps, installs the hooks that lead to the
 * capability test and to device creation, and makes the resource mutex. stopDeviceManagerModule
 * frees the focus window, restores the floating-point environment and stops the texture key
 * registry, but leaves the hooks and the mutex in place.
 */
#include "gpu/device/device_manager.h"

#include <cfenv>

#include "foundation/logging/logging.h"
#include "gpu/device/graphics_device.h"
#include "gpu/gpu_constants.h"
#include "gpu/resources/texture_keys.h"
#include "host/d3d9/interfaces.h"
#include "host/winsys/activation.h"
#include "host/winsys/windows.h"
#include "platform/system/platform_api.h"
#include "platform/windows/hidden_tool_window.h"
#include "platform/windows/rendered_native_window.h"

namespace zt {

uint8_t vsyncMode = defaultVsyncMode;
bool exclusiveFullScreenEnabled = false;
bool isIntelGpu = false;
bool postFromOtherThreads = defaultPostFromOtherThreads;
bool flipModelAllowed = defaultFlipModelAllowed;
uint32_t probeDeviceVersionSet = defaultProbeDeviceVersionSet;
GlobalMutex deviceResourceMutex = 0;
uint32_t deviceRequestMessageId = 0;

namespace {

HiddenToolWindow* focusWindow = nullptr;
// The floating-point environment before the module masked the exceptions.
std::fenv_t savedFloatingPointState;

} // namespace

HiddenToolWindow* deviceFocusWindow() {
    if (!focusWindow) focusWindow = new HiddenToolWindow;
    return focusWindow;
}

bool isHardwareRasterizationAvailable() {
    host::IDirect3D9Ex* direct3D = nullptr;
    if (createD3D9ExThunk(host::D3D_SDK_VERSION | host::D3D_SDK_DEBUG_BIT, &direct3D) != host::S_OK || !direct3D)
        return false;
    host::D3DCAPS9 caps{};
    // No device is created for the test. The capability bits are read only after the query
    // succeeded, and the interface is released whatever the answer.
    bool available = direct3D->GetDeviceCaps(0, host::D3DDEVTYPE_HAL, &caps) == host::S_OK &&
                     (caps.DevCaps & host::D3DDEVCAPS_HWRASTERIZATION) != 0;
    direct3D->Release();
    return available;
}

void selectImmediatePresentation() {
    vsyncMode = 1;
}

bool isDesktopCompositionEnabled() {
    bool enabled = false;
    return dwmIsCompositionEnabled(enabled) == host::S_OK && enabled;
}

bool setWindowPlacementRect(host::HWND window, const Rect& rect, bool activate) {
    currentLogger()->logRect(windowPlacementLog, rect, u"");
    host::WINDOWPLACEMENT placement{};
    // The window system checks this size and rejects a structure without it.
    placement.length = sizeof(placement);
    placement.showCmd = activate ? host::SW_SHOW : host::SW_SHOWNOACTIVATE;
    placement.rcNormalPosition = {rect.left, rect.top, rect.right, rect.bottom};
    return host::SetWindowPlacement(window, &placement) != 0;
}

bool setWindowTopmost(host::HWND window, bool topmost) {
    // No size, no move, frame changed.
    constexpr host::UINT flags = host::SWP_NOSIZE | host::SWP_NOMOVE | host::SWP_FRAMECHANGED;
    // The window the user works with when asked; the switch itself may activate the window.
    const host::HWND foreground = host::GetForegroundWindow();
    const bool done =
        host::SetWindowPos(window, topmost ? host::HWND_TOPMOST : host::HWND_NOTOPMOST, 0, 0, 0, 0, flags) != 0;
    if (!topmost) {
        // Entering the top-most group and leaving it again puts a window above the other ordinary
        // ones, including the one just released. A window that is already top-most is skipped, as
        // the second call would take it out of its group.
        if (foreground && foreground != window &&
            !(platformApi->getWindowLongPtr(foreground, host::GWL_EXSTYLE) & host::WS_EX_TOPMOST)) {
            host::SetWindowPos(foreground, host::HWND_TOPMOST, 0, 0, 0, 0, flags);
            host::SetWindowPos(foreground, host::HWND_NOTOPMOST, 0, 0, 0, 0, flags);
        }
    }
    return done;
}

void startDeviceManagerModule() {
    startTextureKeyRegistry();
    // The environment belongs to the calling thread, so the stop has to run on this same thread to
    // restore it. A second start without a stop would save the masked state instead.
    std::fegetenv(&savedFloatingPointState);
    // Drivers and the code around them may compute with NaNs and infinities; a trap there would
    // end the program.
    fedisableexcept(FE_ALL_EXCEPT);
    gpuCheckHook = isHardwareRasterizationAvailable;
    graphicsDeviceHook = createGraphicsDevice;
    if (!deviceResourceMutex) createGlobalMutex(deviceResourceMutex);
}

void stopDeviceManagerModule() {
    RefCountedObject::free(focusWindow);
    focusWindow = nullptr;
    // Traps enabled before the start can fire again on this thread from here on.
    std::fesetenv(&savedFloatingPointState);
    stopTextureKeyRegistry();
}

} // namespace zt
