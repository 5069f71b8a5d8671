#pragma once
// The backend that renders on GL 3.3: one adapter per monitor of the window system, capabilities
// read from GL, devices with a context of their own from the window system (headless through EGL
// unless a window driver gives another). Without a 3.3 core context the adapters offer no
// hardware rasterisation and devices cannot be made.
#include <mutex>
#include <optional>
#include <string>

#include "host/d3d9/backend.h"
#include "host/d3d9/gl/gl_device.h"
#include "host/d3d9/gl/windows/window_system.h"

namespace host::d3d9 {

struct GlBackendOptions {
    // The PCI vendor id the adapters report in place of the one GL_VENDOR names, so that tests
    // reach the code paths of each vendor.
    std::optional<DWORD> vendorId;
};

// The PCI vendor id of a GL_VENDOR text (Intel, AMD, NVIDIA), 0 for any other.
DWORD vendorIdOf(const std::string& glVendor);

class GlBackend : public Backend {
public:
    explicit GlBackend(std::shared_ptr<GlWindowSystem> windows, GlBackendOptions options = {});
    // Headless, through EGL's surfaceless platform.
    GlBackend();

    UINT adapterCount() override;
    AdapterFacts adapter(UINT adapter) override;
    bool supportsFormat(UINT adapter, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type,
                        D3DFORMAT format) override;
    HRESULT createDevice(UINT adapter, HWND focusWindow, DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& parameters,
                         std::unique_ptr<DeviceBackend>& device) override;

private:
    // Read from a context of its own on first use.
    const GlFacts& glFacts();

    const std::shared_ptr<GlWindowSystem> windows_;
    const GlBackendOptions options_;
    std::mutex lock_;
    std::optional<GlFacts> facts_;
};

} // namespace host::d3d9
