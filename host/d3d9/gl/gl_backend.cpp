/*
 * Describes the machine's adapters to the layer above and makes its GL devices. What GL offers is
 * read once, from a short-lived context, and kept in facts_; adapter, supportsFormat and
 * createDevice start from those facts, while monitors and displays are asked for afresh on each
 * call. A device gets a context of its own and is handed out only when it has started.
 */
#include "host/d3d9/gl/gl_backend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/d3d9/d3d9_constants.h"
#include "host/d3d9/front/formats.h"
#include "host/d3d9/gl/windows/headless_windows.h"
#include "host/winsys/driver.h"
#include "host/winsys/monitors.h"

namespace host::d3d9 {

namespace {

// glGetString answers null on an error, from which a std::string must not be built.
std::string glText(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// The monitors in the window system's order.
std::vector<HMONITOR> monitors() {
    std::vector<HMONITOR> list;
    EnumDisplayMonitors(
        0, nullptr,
        [](HMONITOR monitor, HDC, RECT*, LPARAM data) {
            // The callback captures nothing, as a plain function pointer is required, so the list
            // travels through the LPARAM.
            reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&list));
    return list;
}

// At 16 bits, five green bits mean X1R5G5B5 and other counts R5G6B5. Depths such as 8 or 15 give
// D3DFMT_UNKNOWN.
D3DFORMAT displayFormat(const DisplayInfo& display) {
    if (display.bitsPerPixel >= 24) return D3DFMT_X8R8G8B8;
    if (display.bitsPerPixel == 16) return display.greenBits16 == 5 ? D3DFMT_X1R5G5B5 : D3DFMT_R5G6B5;
    return D3DFMT_UNKNOWN;
}

} // namespace

DWORD vendorIdOf(const std::string& glVendor) {
    std::string lower(glVendor);
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can have.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The first entry whose name occurs anywhere in the text wins, so the table's order counts and
    // its names must be in lower case to match.
    for (const GlVendor& v : glVendors)
        if (lower.find(v.name) != std::string::npos) return v.id;
    return 0;
}

GlBackend::GlBackend(std::shared_ptr<GlWindowSystem> windows, GlBackendOptions options)
    : windows_(std::move(windows))
    , options_(options) {}

GlBackend::GlBackend()
    : GlBackend(std::make_shared<HeadlessWindows>()) {}

// The reference stays valid after the lock is released, because facts_ is filled once and not
// replaced.
const GlFacts& GlBackend::glFacts() {
    std::lock_guard guard(lock_);
    if (facts_) return *facts_;
    // Filled before the context is tried, so that a failure is remembered as well: later calls get
    // the default facts and do not try again.
    facts_.emplace();
    std::unique_ptr<GlContext> context = windows_->createContext(0);
    if (!context || !context->makeCurrent()) return *facts_;
    GLint major = 0, minor = 0, side = 0, extent = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &extent);
    GlFacts& f = *facts_;
    // Version 3.2 fails, 3.3 and 4.0 pass.
    f.available = major > 3 || (major == 3 && minor >= 3);
    f.vendor = glText(GL_VENDOR);
    f.renderer = glText(GL_RENDERER);
    // A negative answer would become a huge unsigned limit, hence the floor at zero.
    f.maxTextureSide = static_cast<UINT>(std::max(side, 0));
    f.maxVolumeExtent = static_cast<UINT>(std::max(extent, 0));
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        GLfloat most = 1;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        f.maxAnisotropy = std::max(most, 1.0f);
    }
    return f;
}

UINT GlBackend::adapterCount() {
    // One adapter is reported even without a monitor; adapter() then falls back to the primary
    // display and a null monitor.
    return static_cast<UINT>(std::max<std::size_t>(monitors().size(), 1));
}

// Without usable GL the capabilities filled in are the device type and ordinal alone, yet
// identifier, monitor and display mode are still given.
AdapterFacts GlBackend::adapter(UINT index) {
    const GlFacts& gl = glFacts();
    AdapterFacts a;
    D3DCAPS9& caps = a.caps;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = index;
    if (gl.available) {
        caps.DevCaps = D3DDEVCAPS_HWRASTERIZATION;
        caps.RasterCaps = D3DPRASTERCAPS_MIPMAPLODBIAS | (gl.maxAnisotropy > 1 ? D3DPRASTERCAPS_ANISOTROPY : 0);
        caps.MaxTextureWidth = caps.MaxTextureHeight = gl.maxTextureSide;
        caps.MaxVolumeExtent = gl.maxVolumeExtent;
        caps.MaxAnisotropy = static_cast<DWORD>(gl.maxAnisotropy);
        // Pixel shaders are GLSL; vertices go through the fixed function only.
        caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    }
    std::strncpy(a.identifier.Description, gl.available ? gl.renderer.c_str() : glMissingDescription,
                 MAX_DEVICE_IDENTIFIER_STRING - 1);
    // The option is tested for presence, not value, so a set id of 0 is reported as 0.
    a.identifier.VendorId = options_.vendorId ? *options_.vendorId : vendorIdOf(gl.vendor);
    const std::vector<HMONITOR> list = monitors();
    const std::vector<DisplayInfo> displays = driver().displays();
    // Monitors and displays are two separate lists joined by index, and each has its own fallback
    // when the index is past its end.
    const DisplayInfo display = index < displays.size() ? displays[index] : primaryDisplay();
    a.monitor = index < list.size() ? list[index] : 0;
    a.displayMode = {static_cast<UINT>(display.bounds.right - display.bounds.left),
                     static_cast<UINT>(display.bounds.bottom - display.bounds.top),
                     static_cast<UINT>(std::max(display.refreshRate, 0)), displayFormat(display)};
    return a;
}

bool GlBackend::supportsFormat(UINT adapter, D3DFORMAT, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    // The adapter's display format plays no part in the answer.
    return adapter < adapterCount() && glFacts().available && offersFormat(usage, type, format);
}

HRESULT GlBackend::createDevice(UINT adapter, HWND focusWindow, DWORD, const D3DPRESENT_PARAMETERS& parameters,
                                std::unique_ptr<DeviceBackend>& device) {
    const GlFacts& gl = glFacts();
    if (!gl.available) return D3DERR_NOTAVAILABLE;
    std::unique_ptr<GlContext> context = windows_->createContext(focusWindow);
    if (!context) return D3DERR_NOTAVAILABLE;
    // The context is made for the focus window, while the device remembers the presentation
    // window.
    auto made =
        std::make_unique<GlDevice>(windows_, std::move(context), gl, this->adapter(adapter), parameters.hDeviceWindow);
    // start ties the device to the calling thread. On failure the caller's pointer is left as it
    // was, and the half-made device ends here together with its context.
    if (!made->start()) return D3DERR_NOTAVAILABLE;
    device = std::move(made);
    return D3D_OK;
}

} // namespace host::d3d9
