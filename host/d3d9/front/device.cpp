/*
 * Runs a device's life: start builds the implicit swap chain and default state, reset rebuilds
 * them, and uncounted takes them apart and reports what is still alive. Objects that lose their
 * binding are collected under the device lock and released after it. Public methods clear their
 * output pointer, then let an injected fault answer before doing any work. Parameters are
 * completed in a copy, and the caller's structure is written only on success.
 */
#include "host/d3d9/front/device.h"

#include "host/d3d9/d3d9_constants.h"
#include "host/d3d9/front/direct3d.h"
#include "host/d3d9/front/faults.h"
#include "host/d3d9/front/present_parameters.h"
#include "host/d3d9/front/shader.h"
#include "host/d3d9/front/state_rules.h"
#include "host/d3d9/front/surface.h"
#include "host/d3d9/front/swap_chain.h"
#include "host/d3d9/front/texture.h"
#include "host/d3d9/front/vertex_buffer.h"
#include "host/kernel/debug_output.h"

namespace host::d3d9 {

Device::Device(std::shared_ptr<Direct3D> direct3d, UINT adapter, const AdapterFacts& facts, HWND focusWindow,
               std::unique_ptr<DeviceBackend> backend)
    : direct3d_(std::move(direct3d))
    , adapter_(adapter)
    , facts_(facts)
    , focusWindow_(focusWindow)
    , backend_(std::move(backend)) {}

Device::~Device() = default;

std::string Device::describe() const {
    return "device " + std::to_string(serial()) + " adapter " + std::to_string(adapter_) + " count " +
           std::to_string(count());
}

HRESULT Device::start(const D3DPRESENT_PARAMETERS& parameters) {
    std::lock_guard guard(lock_);
    auto chain = std::make_shared<SwapChain>(self(), true);
    // A failed build leaves implicit_ null and the chain unregistered.
    if (HRESULT result = chain->build(parameters); FAILED(result)) return result;
    registerObject(chain);
    implicit_ = std::move(chain);
    // Must follow the assignment of implicit_, because resetState binds a render target and sets
    // the viewport only when the chain exists.
    resetState();
    return D3D_OK;
}

void Device::uncounted() {
    std::vector<std::shared_ptr<Object>> dropped;
    {
        std::lock_guard guard(lock_);
        ended_ = true;
        inScene_ = false;
        dropped = resetState();
        // While the implicit chain is there, resetState binds its back buffer again, so the target
        // has to be unbound after that call and before the chain is let go.
        dropped.push_back(renderTarget_.bind(nullptr));
        dropped.push_back(std::move(implicit_));
    }
    // The state's objects and the implicit chain end here, outside the lock they take.
    dropped.clear();
    // Gathered only after the device's own bindings are gone, so that objects which lived through
    // them alone are not reported.
    std::vector<std::string> lines;
    for (const auto& object : liveObjects())
        if (object->owner() == this) lines.push_back(object->describe());
    {
        // Taken again because the backend is called under the device lock, which was released to
        // let the objects end.
        std::lock_guard guard(lock_);
        backend_->ended(lines);
    }
    if (lines.empty()) return;
    // The heading is added after the backend has had the list, so ended receives object lines
    // alone.
    lines.insert(lines.begin(), deviceEndedReport);
    for (const std::string& line : lines) OutputDebugStringW(std::u16string(line.begin(), line.end()).c_str());
}

// Unbinds everything and restores the defaults, returning the objects that were bound. The caller
// holds the lock and should keep the result until it has released it, since an object's end may
// take the same lock.
std::vector<std::shared_ptr<Object>> Device::resetState() {
    std::vector<std::shared_ptr<Object>> old;
    for (auto& texture : textures_) old.push_back(texture.bind(nullptr));
    old.push_back(stream_.bind(nullptr));
    old.push_back(pixelShader_.bind(nullptr));
    old.push_back(vertexShader_.bind(nullptr));
    setDefaultStates(state_);
    if (implicit_) {
        Surface& backBuffer = implicit_->backBuffer(0);
        old.push_back(renderTarget_.bind(&backBuffer));
        // Covers the whole back buffer with depth from 0 to 1; a 1920 x 1080 buffer gives {0, 0,
        // 1920, 1080, 0, 1}.
        state_.viewport = {0, 0, backBuffer.store().width, backBuffer.store().height, 0, 1};
    }
    return old;
}

bool Device::supports(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    return direct3d_->backend().supportsFormat(adapter_, facts_.displayMode.Format, usage, type, format);
}

HRESULT Device::reset(D3DPRESENT_PARAMETERS* parameters, const D3DDISPLAYMODEEX* mode) {
    // A display mode goes only with full-screen parameters.
    if (!parameters || (parameters->Windowed && mode)) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS p = *parameters;
    if (HRESULT result = completeParameters(p, focusWindow_, facts_); FAILED(result)) return result;
    std::vector<std::shared_ptr<Object>> dropped;
    // Declared after dropped, so the guard is destroyed first and the old objects end outside the
    // lock.
    std::lock_guard guard(lock_);
    // The backend's reset is handed to build as a step to run. If either fails, the scene flag,
    // the bindings and the caller's parameters are still untouched.
    if (HRESULT result = implicit_->build(p, [&] { return backend_->reset(p); }); FAILED(result)) return result;
    inScene_ = false;
    dropped = resetState();
    *parameters = p;
    return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* presentationParameters) {
    // Tests for non-zero rather than FAILED, so an injected success code such as S_FALSE also ends
    // the call.
    if (HRESULT fault = injectedFault("Reset")) return fault;
    return reset(presentationParameters, nullptr);
}

HRESULT Device::ResetEx(D3DPRESENT_PARAMETERS* presentationParameters, D3DDISPLAYMODEEX* fullscreenDisplayMode) {
    if (HRESULT fault = injectedFault("ResetEx")) return fault;
    return reset(presentationParameters, fullscreenDisplayMode);
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                        const RGNDATA* dirtyRegion) {
    if (HRESULT fault = injectedFault("Present")) return fault;
    return implicit_->present(sourceRect, destRect, destWindowOverride, dirtyRegion, 0);
}

HRESULT Device::PresentEx(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                          const RGNDATA* dirtyRegion, DWORD flags) {
    if (HRESULT fault = injectedFault("PresentEx")) return fault;
    return implicit_->present(sourceRect, destRect, destWindowOverride, dirtyRegion, flags);
}

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* presentationParameters,
                                          IDirect3DSwapChain9** swapChain) {
    if (!swapChain) return D3DERR_INVALIDCALL;
    *swapChain = nullptr;
    if (HRESULT fault = injectedFault("CreateAdditionalSwapChain")) return fault;
    // Only the device's own chain may take the screen.
    if (!presentationParameters || !presentationParameters->Windowed) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS p = *presentationParameters;
    if (HRESULT result = completeParameters(p, focusWindow_, facts_); FAILED(result)) return result;
    std::lock_guard guard(lock_);
    // The chain starts with a reference, which the failure path gives back and success passes on
    // to the caller.
    auto chain = makeCounted<SwapChain>(self(), false);
    if (HRESULT result = chain->build(p); FAILED(result)) {
        chain->Release();
        return result;
    }
    // Registered only once built, so a chain that failed is never listed.
    registerObject(chain);
    *presentationParameters = p;
    *swapChain = chain.get();
    return D3D_OK;
}

HRESULT Device::GetSwapChain(UINT swapChain, IDirect3DSwapChain9** result) {
    if (!result) return D3DERR_INVALIDCALL;
    *result = nullptr;
    if (HRESULT fault = injectedFault("GetSwapChain")) return fault;
    // Additional chains are not counted among the device's own.
    if (swapChain != 0) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    // The implicit chain is made without a counted reference, so the one the caller will release
    // is added here.
    implicit_->AddRef();
    *result = implicit_.get();
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (HRESULT fault = injectedFault("GetBackBuffer")) return fault;
    // As in GetSwapChain, index 0 is the only one: additional chains give out their buffers
    // themselves.
    if (swapChain != 0) return D3DERR_INVALIDCALL;
    return implicit_->GetBackBuffer(backBuffer, type, surface);
}

HRESULT Device::CheckDeviceState(HWND destinationWindow) {
    if (HRESULT fault = injectedFault("CheckDeviceState")) return fault;
    std::lock_guard guard(lock_);
    return backend_->checkDeviceState(destinationWindow);
}

} // namespace host::d3d9
