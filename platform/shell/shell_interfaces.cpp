/*
 * Obtains and gives back COM, the desktop folder and the shell allocator as a set; either pointer
 * may be null on release.
 */
#include "platform/shell/shell_interfaces.h"

namespace zt {

bool takeShellInterfaces(host::IShellFolder*& desktop, host::IMalloc*& allocator) {
    const bool comInitialised = host::SUCCEEDED(host::CoInitializeEx(nullptr, host::COINIT_APARTMENTTHREADED));
    host::SHGetDesktopFolder(&desktop);
    host::SHGetMalloc(&allocator);
    return comInitialised;
}

// The interfaces go first, because they must not be used once COM is shut down.
void releaseShellInterfaces(host::IShellFolder*& desktop, host::IMalloc*& allocator, bool comInitialised) {
    if (desktop) desktop->Release();
    desktop = nullptr;
    if (allocator) allocator->Release();
    allocator = nullptr;
    if (comInitialised) host::CoUninitialize();
}

} // namespace zt
