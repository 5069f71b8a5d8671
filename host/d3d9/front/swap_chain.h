#pragma once
// Swap chains: the device's implicit one and additional ones, with their back buffers. A FLIPEX
// chain owns one buffer more than its back-buffer count, the one last shown; each present hands
// the shown buffer to the display and the oldest one back, so back buffer 0 holds the frame
// before the previous one.
#include <functional>
#include <memory>
#include <vector>

#include "host/d3d9/backend.h"
#include "host/d3d9/front/budget.h"
#include "host/d3d9/front/child.h"

namespace host::d3d9 {

class Surface;

class SwapChain : public Counted<IDirect3DSwapChain9, Child> {
public:
    SwapChain(std::shared_ptr<Device> device, bool implicit);
    std::string describe() const override;

    // Makes the buffers for completed parameters, under the device lock; before, once they fit the
    // budget, runs the backend's step that comes first (a reset). Back-buffer surfaces already
    // handed out stay the same objects and take the new buffers; a failure changes nothing.
    HRESULT build(const D3DPRESENT_PARAMETERS& parameters, const std::function<HRESULT()>& first = {});
    // Present without the fault check of the public calls.
    HRESULT present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion,
                    DWORD flags);

    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion,
                    DWORD flags) override;
    HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;

    Surface& backBuffer(UINT index) { return *surfaces_[index]; }
    const D3DPRESENT_PARAMETERS& parameters() const { return parameters_; }

private:
    const bool implicit_;
    D3DPRESENT_PARAMETERS parameters_{};
    std::vector<std::shared_ptr<Surface>> surfaces_;
    // The buffers in turn: the back buffers, then for FLIPEX the one shown.
    std::vector<std::shared_ptr<PixelStore>> buffers_;
    // Serials of the buffers in the order they were made, which names them in presents.
    std::vector<uint64_t> bufferOrder_;
    VideoMemory memory_;
};

} // namespace host::d3d9
