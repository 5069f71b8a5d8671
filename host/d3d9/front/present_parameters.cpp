/*
 * Fills in missing presentation parameters in place and refuses those outside the supported set.
 * Order matters: the device window is settled before its client area is read, and defaults are
 * filled in before format and size are checked. A failure can leave the structure partly filled,
 * so CreateDeviceEx passes a copy.
 */
#include "host/d3d9/front/present_parameters.h"

#include <algorithm>

#include "host/d3d9/d3d9_constants.h"
#include "host/winsys/windows.h"

namespace host::d3d9 {

HRESULT completeParameters(D3DPRESENT_PARAMETERS& p, HWND focusWindow, const AdapterFacts& adapter) {
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE || p.EnableAutoDepthStencil || p.Flags) return D3DERR_INVALIDCALL;
    if (p.SwapEffect != D3DSWAPEFFECT_DISCARD && p.SwapEffect != D3DSWAPEFFECT_COPY &&
        p.SwapEffect != D3DSWAPEFFECT_FLIPEX)
        return D3DERR_INVALIDCALL;
    if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT && p.PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
        p.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
        return D3DERR_INVALIDCALL;
    if (!p.hDeviceWindow) p.hDeviceWindow = focusWindow;
    // Reached with null only when neither a device window nor a focus window was given.
    if (!p.hDeviceWindow) return D3DERR_INVALIDCALL;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    if (p.BackBufferCount > maxBackBuffers) return D3DERR_INVALIDCALL;
    // A copying chain shows the one buffer it has.
    if (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
    if (p.Windowed) {
        // A refresh rate belongs to full-screen chains only. Those get no defaults for format or
        // size, so leaving either out fails the checks further down.
        if (p.FullScreen_RefreshRateInHz) return D3DERR_INVALIDCALL;
        if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = adapter.displayMode.Format;
        RECT client{};
        // Only the missing side is taken from the window: width 0 and height 300 on a 640 x 480
        // client area give 640 x 300. If the call fails, the side stays 0 and is refused below.
        if ((!p.BackBufferWidth || !p.BackBufferHeight) && GetClientRect(p.hDeviceWindow, &client)) {
            // The clamp keeps a negative difference from turning into a huge unsigned width.
            if (!p.BackBufferWidth) p.BackBufferWidth = static_cast<UINT>(std::max(client.right - client.left, 0));
            if (!p.BackBufferHeight) p.BackBufferHeight = static_cast<UINT>(std::max(client.bottom - client.top, 0));
        }
    }
    if (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
    if (!p.BackBufferWidth || !p.BackBufferHeight || p.BackBufferWidth > adapter.caps.MaxTextureWidth ||
        p.BackBufferHeight > adapter.caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

} // namespace host::d3d9
