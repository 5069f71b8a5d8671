/*
 * Keeps a ring of pixel stores and shows them through surfaces whose identity stays fixed. build
 * makes the stores and must succeed before present, which takes the front store, names it to the
 * backend by its place in creation order and, for FLIPEX, turns the ring by one. The surfaces are
 * then pointed at their new stores, so a caller keeps one back-buffer pointer across presents.
 * GetBackBuffer gives out these same surfaces.
 */
#include "host/d3d9/front/swap_chain.h"

#include <algorithm>

#include "host/d3d9/front/device.h"
#include "host/d3d9/front/faults.h"
#include "host/d3d9/front/formats.h"
#include "host/d3d9/front/surface.h"

namespace host::d3d9 {

SwapChain::SwapChain(std::shared_ptr<Device> device, bool implicit)
    : Counted(std::move(device))
    , implicit_(implicit) {}

std::string SwapChain::describe() const {
    return (implicit_ ? "implicit swap chain " : "swap chain ") + std::to_string(serial()) + " " +
           std::to_string(parameters_.BackBufferWidth) + "x" + std::to_string(parameters_.BackBufferHeight) +
           " count " + std::to_string(count());
}

// Everything that can fail runs on local data first; buffers_, surfaces_ and parameters_ change
// only after the backend has accepted the chain. Surfaces past a reduced back-buffer count stay in
// surfaces_ with their old store, and GetBackBuffer no longer reaches them.
HRESULT SwapChain::build(const D3DPRESENT_PARAMETERS& p, const std::function<HRESULT()>& first) {
    // Two FLIPEX back buffers need three stores; with another swap effect they need two.
    UINT buffers = p.BackBufferCount + (p.SwapEffect == D3DSWAPEFFECT_FLIPEX ? 1 : 0);
    uint64_t bytes = pixelBytes(p.BackBufferFormat, p.BackBufferWidth, p.BackBufferHeight) * buffers;
    // The size of the present buffers, by which the failure paths set the reservation back. It is
    // zero on the first build, when buffers_ is empty.
    uint64_t previous =
        pixelBytes(parameters_.BackBufferFormat, parameters_.BackBufferWidth, parameters_.BackBufferHeight) *
        buffers_.size();
    if (!memory_.take(bytes)) return D3DERR_OUTOFVIDEOMEMORY;
    std::vector<std::shared_ptr<PixelStore>> made;
    for (UINT i = 0; i < buffers; ++i) {
        std::shared_ptr<PixelStore> store = makePixelStore(p.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                                           p.BackBufferWidth, p.BackBufferHeight);
        if (!store) {
            memory_.take(previous);
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        made.push_back(std::move(store));
    }
    HRESULT result = first ? first() : D3D_OK;
    if (SUCCEEDED(result)) result = device_->backend().createSwapChain(serial(), p);
    if (FAILED(result)) {
        memory_.take(previous);
        return result;
    }
    buffers_ = std::move(made);
    bufferOrder_.clear();
    for (const auto& buffer : buffers_) bufferOrder_.push_back(buffer->serial);
    for (UINT i = 0; i < p.BackBufferCount; ++i) {
        if (i < surfaces_.size())
            surfaces_[i]->setStore(buffers_[i]);
        else
            surfaces_.push_back(std::make_shared<Surface>(device_, buffers_[i], this, nullptr, 0));
    }
    parameters_ = p;
    return D3D_OK;
}

HRESULT SwapChain::present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                           const RGNDATA* dirtyRegion, DWORD flags) {
    if (dirtyRegion || flags) return D3DERR_INVALIDCALL;
    std::lock_guard guard(device_->lock());
    PresentCall call;
    call.swapChain = serial();
    call.buffer = buffers_.front().get();
    // bufferOrder_ is not rotated, so the index names the same store for as long as the chain is
    // not rebuilt. With two stores, successive FLIPEX presents give 0, 1, 0.
    call.bufferIndex = static_cast<UINT>(std::find(bufferOrder_.begin(), bufferOrder_.end(), call.buffer->serial) -
                                         bufferOrder_.begin());
    call.sourceRect = sourceRect;
    call.destRect = destRect;
    call.window = destWindowOverride ? destWindowOverride : parameters_.hDeviceWindow;
    call.flags = flags;
    // The call borrows the rectangles and parameters_; the pointers hold only while the backend's
    // present runs.
    call.parameters = &parameters_;
    HRESULT result = device_->backend().present(call);
    // Compared with D3D_OK and not by SUCCEEDED, since S_PRESENT_OCCLUDED is a success code too
    // and must not turn the ring when nothing was shown.
    if (result == D3D_OK && parameters_.SwapEffect == D3DSWAPEFFECT_FLIPEX) {
        // Stores A, B, C become B, C, A: the one just shown goes last, and back buffer 0 now
        // writes to B.
        std::rotate(buffers_.begin(), buffers_.begin() + 1, buffers_.end());
        for (UINT i = 0; i < parameters_.BackBufferCount; ++i) surfaces_[i]->setStore(buffers_[i]);
    }
    return result;
}

HRESULT SwapChain::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                           const RGNDATA* dirtyRegion, DWORD flags) {
    if (HRESULT fault = injectedFault("Present")) return fault;
    return present(sourceRect, destRect, destWindowOverride, dirtyRegion, flags);
}

HRESULT SwapChain::GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (HRESULT fault = injectedFault("GetBackBuffer")) return fault;
    if (type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
    std::lock_guard guard(device_->lock());
    if (backBuffer >= parameters_.BackBufferCount) return D3DERR_INVALIDCALL;
    // The caller's reference counts on the chain, the surface's owner, so the chain outlives the
    // pointer given out.
    surfaces_[backBuffer]->AddRef();
    *surface = surfaces_[backBuffer].get();
    return D3D_OK;
}

} // namespace host::d3d9
