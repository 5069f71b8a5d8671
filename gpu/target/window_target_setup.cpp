// GraphicsDevice's side of window targets: making them, and setting them up on the main thread.
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "foundation/threads/thread.h"
#include "gpu/device/device_manager.h"
#include "gpu/device/graphics_device.h"
#include "gpu/gpu_constants.h"
#include "gpu/target/offscreen_viewport.h"
#include "gpu/target/render_device.h"
#include "gpu/target/render_window_hook.h"
#include "gpu/target/window_placement_memo.h"
#include "gpu/target/window_set_up_request.h"
#include "gpu/target/window_swap_chain.h"
#include "platform/loop/application.h"

namespace zt {

namespace {

// The memory layout has to match the vertex format of the quad buffer, position then diffuse
// colour: three floats and a DWORD, 16 bytes.
struct QuadVertex {
    float x, y, z;
    host::D3DCOLOR color;
};
// The corners are copied into the buffer as raw bytes, so padding would shift every vertex after
// the first.
static_assert(sizeof(QuadVertex) == 16);

// The presentation interval of a target: Direct3D's default while the desktop composes windowed
// targets, else as the vsync setting says.
host::UINT presentationInterval(bool exclusive, uint8_t vsync) {
    // An exclusive target skips this test, as the desktop does not compose it, and follows the
    // vsync setting directly.
    if (!exclusive && isDesktopCompositionEnabled()) return host::D3DPRESENT_INTERVAL_DEFAULT;
    switch (vsync) {
    case 0:
        return host::D3DPRESENT_INTERVAL_DEFAULT;
    case 1:
        return host::D3DPRESENT_INTERVAL_IMMEDIATE;
    case 2:
        return host::D3DPRESENT_INTERVAL_ONE;
    default:
        ZT_ASSERT(false, "unknown vsync mode " + std::to_string(vsync));
        return host::D3DPRESENT_INTERVAL_DEFAULT;
    }
}

// The window's hook, made again when the window's handle changed.
RenderWindowHook* hookOf(ViewportSubject* window) {
    RenderWindowHook* hook = RenderWindowHook::of(window);
    if (hook && hook->parentHandle() != window->windowHandle()) {
        // Detached before it is freed, so the window's attached objects never hold a dead hook.
        // Clearing the pointer then leads into the creation below.
        window->attachedObjects()->remove(hook);
        hook->free();
        hook = nullptr;
    }
    if (!hook) {
        hook = new RenderWindowHook(window);
        window->attachedObjects()->add(hook);
        hook->create(hook->parentHandle());
    }
    return hook;
}

} // namespace

Ref<OffscreenViewport> GraphicsDevice::createOffscreenViewport(int32_t width, int32_t height) {
    return OffscreenViewport::create(width, height);
}

// Has two outcomes. From another thread, when posting is enabled and an application exists, the
// target returns at once in the pending state and is set up later. Otherwise it is set up before
// the return, and the result is null if that failed.
WindowSwapChain* GraphicsDevice::createWindowTarget(ViewportSubject* window, const AdapterDisplayMode& mode) {
    auto* target = new WindowSwapChain(window);
    if (postFromOtherThreads && !isMainThread() && application) {
        // setUpWindowTarget takes the same mutex, so the main thread cannot begin the set-up
        // before the pending state and the request are stored.
        GlobalMutexGuard guard(deviceResourceMutex);
        auto* request = new WindowSetUpRequest(window, target, mode);
        target->state = targetSetUpPending;
        target->pendingRequest = request;
        application->post(requestMessageId_, request);
        return target;
    }
    setUpWindowTarget(window, mode, target);
    return target;
}

// Creates, resets or extends the window's device, then fills in the target. swapChain is also an
// output: on failure it becomes null and the target is given up, so the caller must not use a
// pointer kept from before.
void GraphicsDevice::setUpWindowTarget(ViewportSubject* window, const AdapterDisplayMode& mode,
                                       WindowSwapChain*& swapChain) {
    // Held for the whole set-up. backBufferSurface below is a guarded operation that takes it
    // again on this thread, so the mutex must allow nested locking.
    GlobalMutexGuard guard(deviceResourceMutex);
    ZT_ASSERT(direct3D_, "window set-up without a Direct3D interface");
    // A copy of the pointer, since the failure path clears swapChain and still has to release the
    // target.
    WindowSwapChain* target = swapChain;
    WindowPlacementMemo* memo = WindowPlacementMemo::findOrMake(window);
    const bool fullScreen = window->flag();
    Rect area;
    // The memo keeps the position on the desktop while the area starts at the origin. A second
    // monitor at {1920, 0, 3840, 1080} is remembered as such but gives the area {0, 0, 1920,
    // 1080}.
    if (fullScreen) {
        memo->rect = mode.monitorRect;
        area = {0, 0, mode.monitorRect.width(), mode.monitorRect.height()};
    } else {
        memo->rect = window->rectangle();
        area = window->rectangle();
    }
    if (fullScreen && !exclusiveFullScreenEnabled)
        setWindowPlacementRect(window->windowHandle(), mode.monitorRect, true);
    const bool exclusive = fullScreen && exclusiveFullScreenEnabled && !memo->suppressExclusive;
    // The suppression lasts for one set-up: it is read just above and cleared here, so the next
    // one may be exclusive again.
    memo->suppressExclusive = false;
    const host::UINT interval = presentationInterval(exclusive, vsyncMode);

    RenderDevice* renderDevice = RenderDevice::of(window);
    if (!renderDevice) renderDevice = new RenderDevice(this, window);
    RenderWindowHook* hook = hookOf(window);

    host::D3DPRESENT_PARAMETERS parameters{};
    if (!exclusive) {
        parameters.SwapEffect = target->usesAdditionalSwapChain ? host::D3DSWAPEFFECT_COPY
                                : target->flipModelAllowed      ? host::D3DSWAPEFFECT_FLIPEX
                                                                : host::D3DSWAPEFFECT_COPY;
        parameters.BackBufferCount = 1;
        currentLogger()->logRect(targetAreaLog, area, u"");
        hook->setBounds(area);
        hook->show(area.isEmpty() ? 0 : 1);
    } else {
        currentLogger()->logRect(modeSwitchLog, mode.monitorRect, u"");
        parameters.SwapEffect = host::D3DSWAPEFFECT_DISCARD;
        // Set only in this branch: Direct3D requires a refresh rate of zero for windowed
        // presentation, which the zeroed structure provides.
        parameters.FullScreen_RefreshRateInHz = mode.refreshRate;
        parameters.BackBufferCount = fullScreenBackBufferCount;
    }
    parameters.Windowed = exclusive ? 0 : 1;
    // A negative width would turn into a huge unsigned size, -1 into 4294967295. Zero is valid for
    // a windowed target and makes Direct3D use the window's client size.
    parameters.BackBufferWidth = static_cast<host::UINT>(std::max(area.width(), 0));
    parameters.BackBufferHeight = static_cast<host::UINT>(std::max(area.height(), 0));
    parameters.BackBufferFormat = mode.format;
    parameters.PresentationInterval = interval;
    // Vertex processing stays in software: hardware vertex processing is never used.
    constexpr host::DWORD behaviour =
        host::D3DCREATE_FPU_PRESERVE | host::D3DCREATE_MULTITHREADED | host::D3DCREATE_SOFTWARE_VERTEXPROCESSING;

    const auto adapter = static_cast<host::UINT>(mode.adapter);
    host::IDirect3DSwapChain9* chain = nullptr;
    bool ok;
    // Windowed, there are three cases: without a device one is created, an existing device is
    // reset if the target uses its own chain, and it is left alone if the target only adds a
    // chain. A reset there would disturb the window's other targets.
    if (!exclusive) {
        ok = true;
        if (!renderDevice->device) {
            host::IDirect3DDevice9Ex* made = nullptr;
            ok = classify(direct3D_->CreateDeviceEx(adapter, host::D3DDEVTYPE_HAL, hook->handle(), behaviour,
                                                    &parameters, nullptr, &made));
            if (ok) renderDevice->device = made;
        } else if (!target->usesAdditionalSwapChain) {
            currentLogger()->log(deviceResetLog);
            ok = classify(renderDevice->device->ResetEx(&parameters, nullptr));
        }
        if (target->usesAdditionalSwapChain) {
            // Only the additional chain names its window. The device's own chain falls back to the
            // focus window given at creation, which is the hook as well.
            parameters.hDeviceWindow = hook->handle();
            if (ok && renderDevice->device)
                ok = classify(renderDevice->device->CreateAdditionalSwapChain(&parameters, &chain));
        }
    } else {
        // Exclusive mode always starts from a new device. The old one is released first, and the
        // pointer stays null until creation succeeds, so a failure leaves no dangling device.
        if (renderDevice->device) renderDevice->device->Release();
        renderDevice->device = nullptr;
        parameters.hDeviceWindow = window->windowHandle();
        host::IDirect3DDevice9Ex* made = nullptr;
        ok = classify(direct3D_->CreateDeviceEx(adapter, host::D3DDEVTYPE_HAL, window->windowHandle(), behaviour,
                                                &parameters, nullptr, &made));
        if (ok) renderDevice->device = made;
        // GetSwapChain adds a reference, so the device's own chain is counted and released just
        // like an additional one.
        if (ok && target->usesAdditionalSwapChain) ok = classify(made->GetSwapChain(0, &chain));
    }
    currentLogger()->logInt(setUpResultLog, static_cast<int32_t>(lastResultClass_), u"");
    if (!ok) {
        if (chain) chain->Release();
        // The caller's pointer and the pending request are cleared first, because the release
        // handler or free may destroy the target. Nothing may touch it afterwards. It has not yet
        // joined the render device's targets, so no entry has to be removed.
        swapChain = nullptr;
        target->pendingRequest = nullptr;
        if (target->releaseHandler)
            callReleaseHandler(target->releaseHandler, target);
        else
            target->free();
        return;
    }

    renderDevice->targets.push_back(target);
    target->renderDevice_ = renderDevice;
    target->exclusiveAtSetUp = exclusive;
    target->exclusiveNow = exclusive;
    target->fullScreenWindow = fullScreen;
    target->blendMode = 0;
    // A repeated set-up still holds the chain of the previous one, whose reference has to go
    // before the pointer is replaced.
    if (target->additionalSwapChain) target->additionalSwapChain->Release();
    target->additionalSwapChain = chain;
    target->state = targetReady;
    target->lastResultClass = DeviceResultClass::ok;
    target->refreshRate = mode.refreshRate;
    target->pendingRequest = nullptr;
    // Needs renderDevice_ to reach the device, and comes after the state and class are reset so
    // that a failure in it stays recorded.
    target->backBufferSurface(target->renderTarget);

    const int32_t anisotropy = adapterAttribute(adapterAttributes::maxAnisotropy, mode.adapter);
    // The smaller of the adapter's limit and our own cap, which drawPrimitives passes on as the
    // sampler's maximum.
    target->maxAnisotropy = anisotropy >= maxTargetAnisotropy ? maxTargetAnisotropy : anisotropy;
    const auto rasterCaps = static_cast<host::DWORD>(adapterAttribute(adapterAttributes::rasterCaps, mode.adapter));
    // Anisotropic support is kept on the render device, shared by its targets, while the bias
    // support belongs to this target. drawPrimitives reads both.
    renderDevice->anisotropicFiltering = (rasterCaps & host::D3DPRASTERCAPS_ANISOTROPY) != 0;
    target->lodBiasSupported = (rasterCaps & host::D3DPRASTERCAPS_MIPMAPLODBIAS) != 0;
    a16b16g16r16Supported =
        direct3D_->CheckDeviceFormat(adapter, host::D3DDEVTYPE_HAL, parameters.BackBufferFormat, 0,
                                     host::D3DRTYPE_TEXTURE, host::D3DFMT_A16B16G16R16) == host::S_OK;

    host::IDirect3DVertexBuffer9* quad = nullptr;
    // The set-up goes on without the quad if its creation is refused: quadVertices is then left as
    // it was, and the class is recorded in the target.
    if (renderDevice->device &&
        target->call(renderDevice->device->CreateVertexBuffer(
            sizeof(QuadVertex) * 4, 0, host::D3DFVF_XYZ | host::D3DFVF_DIFFUSE, host::D3DPOOL_DEFAULT, &quad))) {
        const float e = quadCornerExtent;
        const auto clear = static_cast<host::D3DCOLOR>(makeColor(0, 0, 0, 0));
        // Upper pair first, then the lower, each from left to right: the order in which a triangle
        // strip covers the rectangle with two triangles.
        const QuadVertex corners[4] = {
            {-e, e, quadDepth, clear}, {e, e, quadDepth, clear}, {-e, -e, quadDepth, clear}, {e, -e, quadDepth, clear}};
        void* bytes = nullptr;
        if (target->call(quad->Lock(0, 0, &bytes, 0))) {
            std::memcpy(bytes, corners, sizeof corners);
            quad->Unlock();
        }
        target->quadVertices = quad;
    }
    window->requestRepaint(this);
}

} // namespace zt
