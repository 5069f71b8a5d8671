/*
 * Drives one window's target through a frame: beginScene binds the target and base states, drawing
 * calls follow, then endScene and present. The Direct3D device belongs to the shared RenderDevice,
 * so each operation looks it up again and fails when it is gone. Once state is targetLost,
 * afterDeviceCall detaches and frees that render device, which can release this very target
 * through its handler. Code that continues after such a call must hold its own reference.
 * Presentation uses either the device's own chain or an additional one, chosen at construction.
 */
#include "gpu/target/window_swap_chain.h"

#include <string>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "gpu/device/graphics_device.h"
#include "gpu/gpu_constants.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "gpu/resources/device_volume_texture.h"
#include "gpu/target/offscreen_viewport.h"
#include "gpu/target/render_device.h"
#include "gpu/target/render_window_hook.h"
#include "gpu/target/window_placement_memo.h"
#include "gpu/target/window_set_up_request.h"

namespace zt {

namespace {

host::RECT toRECT(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

WindowSwapChain::WindowSwapChain(ViewportSubject* window)
    : ViewportObserver(window)
    , flipModelAllowed(zt::flipModelAllowed) {
    // Chosen once here; teardown, present and backBufferSurface rely on it staying the same while
    // the target lives.
    usesAdditionalSwapChain = isIntelGpu || dynamic_cast<OffscreenViewport*>(window) != nullptr;
}

// Null before a render device is linked, after it has let go of this target, and after its device
// was handed over.
host::IDirect3DDevice9Ex* WindowSwapChain::device() const {
    return renderDevice_ ? renderDevice_->device : nullptr;
}

void WindowSwapChain::teardown() {
    {
        GlobalMutexGuard guard(deviceResourceMutex);
        RefCountedObject::free(std::exchange(backBuffer, nullptr));
        // Not freed, since it is a plain pointer that may be the back buffer just released.
        renderTarget = nullptr;
        // The posted request may still be waiting, so its pointer to this target is cleared.
        if (pendingRequest) pendingRequest->swapChain = nullptr;
        pendingRequest = nullptr;
        // Skipped when the render device goes first, as it clears this link before calling the
        // handler. Otherwise the target leaves the list, so the render device will not call it
        // later.
        if (RenderDevice* owner = std::exchange(renderDevice_, nullptr)) {
            std::erase(owner->targets, this);
            // This takes the Direct3D device away from the render device, so any other target on
            // it also finds none.
            if (fullScreenWindow) owner->restoreFullScreenWindow();
        }
        if (additionalSwapChain) additionalSwapChain->Release();
        additionalSwapChain = nullptr;
        if (quadVertices) quadVertices->Release();
        quadVertices = nullptr;
    }
    ViewportObserver::teardown();
}

bool WindowSwapChain::usesFlipModel() {
    return !usesAdditionalSwapChain && flipModelAllowed;
}

void WindowSwapChain::viewportChanged() {
    ViewportSubject* window = subject();
    if (!window) return;
    if (RenderWindowHook* hook = RenderWindowHook::of(window)) {
        currentLogger()->logRect(hookMoveLog, window->rectangle(), u"");
        // The hook is a separate child window and does not follow the window's rectangle by
        // itself.
        hook->setBounds(window->rectangle());
    }
}

void WindowSwapChain::afterDeviceCall() {
    if (state != targetLost || !renderDevice_) return;
    RenderDevice* lost = renderDevice_;
    ViewportSubject* window = lost->window;
    if (WindowPlacementMemo* memo = WindowPlacementMemo::of(window)) {
        // Only a device that is still bad after exclusive use may take the screen again at once.
        const bool badWhileExclusive = exclusiveAtSetUp && !lost->graphicsDevice->checkDeviceState();
        // An exclusive target whose device check fails gives false, so exclusive mode may be tried
        // again. A windowed loss, or a device that checks out well, gives true.
        memo->suppressExclusive = !badWhileExclusive;
    }
    // Detached before it is freed, so that RenderDevice::of no longer finds it and the next set-up
    // cannot pick it up.
    window->attachedObjects()->remove(lost);
    currentLogger()->log(deviceLossLog);
    // This object may be gone after this line unless the caller holds a reference.
    lost->free();
}

bool WindowSwapChain::beginScene() {
    // Freeing the render device below can drop the last other reference to this target.
    const Ref<WindowSwapChain> keep = Ref<WindowSwapChain>::share(this);
    GlobalMutexGuard guard(deviceResourceMutex);
    host::IDirect3DDevice9Ex* d = device();
    if (!d) {
        state = targetLost;
        // A render device left without its Direct3D device is of no more use and is freed here as
        // well.
        afterDeviceCall();
        return false;
    }
    ViewportSubject* window = renderDevice_->window;
    if (exclusiveFullScreenEnabled && window) {
        const bool active = window->isActive();
        // In the background the window must not stay above the others. exclusiveNow turns false
        // below, so this runs once per loss of activation and not on each inactive frame.
        if (!active && exclusiveNow && fullScreenWindow) setWindowTopmost(window->windowHandle(), false);
        if (active && !exclusiveNow && fullScreenWindow) {
            // Back to exclusive: the next frame sets the target up anew. This frees the target
            // through its handler, so afterDeviceCall is not reached.
            exclusiveNow = true;
            RenderDevice* old = renderDevice_;
            window->attachedObjects()->remove(old);
            old->free();
            return false;
        }
        exclusiveNow = active;
    }
    ZT_ASSERT(!usesAdditionalSwapChain || additionalSwapChain, "additional-swap-chain target without its chain");
    // The steps stop at the first failure, so states are applied only to a scene that has begun
    // with its target bound.
    const bool begun = call(d->BeginScene()) && renderTarget && call(d->SetRenderTarget(0, renderTarget->surface())) &&
                       applyBaseStates();
    afterDeviceCall();
    return begun;
}

bool WindowSwapChain::applyBaseStates() {
    return guarded([&](host::IDirect3DDevice9Ex* d) {
        using namespace host;
        // Ordinary blending by source alpha: at alpha 0.25 a pixel becomes a quarter of the new
        // colour and three quarters of the old one. With separate alpha blending off, the alpha
        // channel follows the same rule.
        const std::pair<D3DRENDERSTATETYPE, DWORD> states[] = {
            {D3DRS_LIGHTING, 0},
            {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
            {D3DRS_FILLMODE, D3DFILL_SOLID},
            {D3DRS_ALPHABLENDENABLE, 1},
            {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
            {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
            {D3DRS_SEPARATEALPHABLENDENABLE, 0},
            {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        };
        if (!call(d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE))) return false;
        // 16 is the size of a vertex in the format above: three 4-byte floats for the position and
        // 4 bytes of diffuse colour.
        if (!call(d->SetStreamSource(0, quadVertices, 0, 16))) return false;
        for (const auto& [stateType, value] : states)
            if (!call(d->SetRenderState(stateType, value))) return false;
        // Two triangles of a strip use four vertices, so quadVertices must hold at least 64 bytes.
        return call(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2));
    });
}

bool WindowSwapChain::endScene() {
    return guarded([&](host::IDirect3DDevice9Ex* d) { return call(d->EndScene()); });
}

bool WindowSwapChain::present(const Rect& source, const Rect& destination) {
    // afterDeviceCall may release this target, as in beginScene.
    const Ref<WindowSwapChain> keep = Ref<WindowSwapChain>::share(this);
    host::IDirect3DDevice9Ex* d = device();
    if ((usesAdditionalSwapChain && !additionalSwapChain) || !d) return false;
    const host::RECT from = toRECT(source);
    const host::RECT to = toRECT(destination);
    host::HRESULT result;
    if (usesAdditionalSwapChain) {
        // In exclusive mode null rectangles present the whole buffer, and the caller's source and
        // destination are ignored.
        result = exclusiveAtSetUp ? additionalSwapChain->Present(nullptr, nullptr, 0, nullptr, 0)
                                  : additionalSwapChain->Present(&from, &to, 0, nullptr, 0);
    } else if (exclusiveAtSetUp || flipModelAllowed) {
        // Flip-model chains present whole frames.
        result = d->PresentEx(nullptr, nullptr, 0, nullptr, 0);
    } else {
        result = d->PresentEx(&from, &to, 0, nullptr, 0);
    }
    const bool ok = call(result);
    // The mutex is not held during the present call itself, only while a lost device is taken
    // apart.
    GlobalMutexGuard guard(deviceResourceMutex);
    afterDeviceCall();
    return ok;
}

bool WindowSwapChain::clear(const Rect* rects, uint32_t count, host::D3DCOLOR color, float depth, uint32_t flags) {
    return guarded([&](host::IDirect3DDevice9Ex* d) {
        std::vector<host::D3DRECT> copied;
        for (uint32_t i = 0; i < count; ++i)
            copied.push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
        host::DWORD clearFlags = 0;
        if (flags & clearTargetFlag) clearFlags |= host::D3DCLEAR_TARGET;
        // Direct3D rejects a depth clear when no depth buffer is attached, so the flag is dropped
        // without a depth surface.
        if ((flags & clearDepthFlag) && depthSurface) clearFlags |= host::D3DCLEAR_ZBUFFER;
        // Direct3D wants a null pointer with count 0, which clears the whole viewport.
        return call(d->Clear(count, copied.empty() ? nullptr : copied.data(), clearFlags, color, depth, 0));
    });
}

bool WindowSwapChain::setRenderTarget(DeviceSurface* surface) {
    return guarded([&](host::IDirect3DDevice9Ex* d) {
        if (!call(d->SetRenderTarget(0, surface ? surface->surface() : nullptr))) return false;
        // Recorded only after Direct3D accepted it, so a failed change leaves the previous target
        // on record. beginScene binds this surface again for the next frame.
        renderTarget = surface;
        return true;
    });
}

DeviceSurface* WindowSwapChain::currentRenderTarget() {
    return renderTarget;
}

bool WindowSwapChain::backBufferSurface(DeviceSurface*& surface) {
    return guarded([&](host::IDirect3DDevice9Ex* d) {
        surface = nullptr;
        if (usesAdditionalSwapChain && !additionalSwapChain) return false;
        // The wrapper is made on first use and kept. It belongs to the target and is freed in
        // teardown, so callers only borrow it.
        if (backBuffer) {
            surface = backBuffer;
            return true;
        }
        host::IDirect3DSurface9* buffer = nullptr;
        const host::HRESULT result = usesAdditionalSwapChain
                                         ? additionalSwapChain->GetBackBuffer(0, host::D3DBACKBUFFER_TYPE_MONO, &buffer)
                                         : d->GetBackBuffer(0, 0, host::D3DBACKBUFFER_TYPE_MONO, &buffer);
        if (!call(result)) {
            // Covers a call that failed but still filled in the pointer.
            if (buffer) buffer->Release();
            return false;
        }
        backBuffer = new RenderTargetSurface(renderDevice_, nullptr, 0, buffer);
        surface = backBuffer;
        return true;
    });
}

// Left and top must not be negative: the conversion to an unsigned DWORD would turn -1 into
// 4294967295.
bool WindowSwapChain::setViewport(const Rect& rect, float minDepth, float maxDepth) {
    return guarded([&](host::IDirect3DDevice9Ex* d) {
        const host::D3DVIEWPORT9 viewport{static_cast<host::DWORD>(rect.left),
                                          static_cast<host::DWORD>(rect.top),
                                          static_cast<host::DWORD>(rect.width()),
                                          static_cast<host::DWORD>(rect.height()),
                                          minDepth,
                                          maxDepth};
        return call(d->SetViewport(&viewport));
    });
}

bool WindowSwapChain::setTransform(int32_t kind, const host::D3DMATRIX& matrix) {
    host::D3DTRANSFORMSTATETYPE transform = 0;
    switch (kind) {
    case 0:
        transform = host::D3DTS_WORLD;
        break;
    case 1:
        transform = host::D3DTS_VIEW;
        break;
    case 2:
        transform = host::D3DTS_PROJECTION;
        break;
    default:
        // The kind is checked outside guarded, so a wrong one is caught even when there is no
        // device.
        ZT_ASSERT(false, "unknown transform kind " + std::to_string(kind));
    }
    return guarded([&](host::IDirect3DDevice9Ex* d) { return call(d->SetTransform(transform, &matrix)); });
}

bool WindowSwapChain::setCullMode(bool noCulling) {
    return guarded([&](host::IDirect3DDevice9Ex* d) {
        // CCW drops triangles whose corners run counterclockwise on screen, which is also the
        // Direct3D default.
        return call(d->SetRenderState(host::D3DRS_CULLMODE, noCulling ? host::D3DCULL_NONE : host::D3DCULL_CCW));
    });
}

std::pair<float, float> WindowSwapChain::pixelCentreOffset() {
    return {targetPixelCentreOffset, targetPixelCentreOffset};
}

DeviceTexture* WindowSwapChain::createTexture(uint8_t kind, int32_t width, int32_t height, bool mipmapped,
                                              DeviceResultClass* resultClass) {
    DeviceTexture* made = nullptr;
    // Reported to the caller if guarded returns without running the body.
    DeviceResultClass result = DeviceResultClass::failed;
    guarded([&](host::IDirect3DDevice9Ex*) {
        result = DeviceResultClass::ok;
        made = renderDevice_->createTexture(kind, width, height, mipmapped, false, &result);
        // The caller tells an out-of-video-memory failure by this.
        lastResultClass = result;
        return made != nullptr;
    });
    if (resultClass) *resultClass = result;
    return made;
}

DeviceVolumeTexture* WindowSwapChain::createVolumeTexture(int32_t width, int32_t height, int32_t depth) {
    DeviceVolumeTexture* made = nullptr;
    guarded([&](host::IDirect3DDevice9Ex*) {
        // False asks for a texture in default-pool memory rather than a staging one. Failure shows
        // only as null, with no result class.
        made = renderDevice_->createVolumeTexture(width, height, depth, false);
        return made != nullptr;
    });
    return made;
}

} // namespace zt
