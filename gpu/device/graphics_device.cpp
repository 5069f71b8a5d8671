/*
 * Answers adapter queries from the Direct3D interface and looks after the probe device, whose
 * state gates drawing. Calls that go through classify leave their class and lost mark in the
 * object. With posting on, creating and resetting the probe device move from other threads to the
 * application's message handler, which also serves set-up and release requests.
 * deviceResourceMutex covers resets, state checks and window set-up, while instanceLock covers the
 * single instance. The module start must run before graphicsDevice, since it creates that lock.
 */
#include "gpu/device/graphics_device.h"

#include <cstring>

#include "foundation/core/assert.h"
#include "foundation/text/utf16.h"
#include "foundation/threads/thread.h"
#include "gpu/device/device_manager.h"
#include "gpu/device/interface_release_request.h"
#include "gpu/gpu_constants.h"
#include "gpu/target/window_set_up_request.h"
#include "platform/display/monitor_list.h"
#include "platform/loop/application.h"
#include "platform/loop/session_lock.h"
#include "platform/system/os_version.h"
#include "platform/system/platform_api.h"
#include "platform/windows/hidden_tool_window.h"

namespace zt {

GraphicsDeviceHook graphicsDeviceHook = nullptr;

namespace {

GraphicsDevice* instance = nullptr;
GlobalMutex instanceLock = 0;

// With posting turned off this is false on every thread, and the caller then does the device work
// itself.
bool onOtherThreadPosting() {
    return postFromOtherThreads && !isMainThread();
}

} // namespace

GraphicsDevice::GraphicsDevice(host::IDirect3D9Ex* direct3D)
    : direct3D_(direct3D) {
    ZT_ASSERT(direct3D_, "graphics device without a Direct3D interface");
    direct3D_->AddRef();
    // The member hides the global of the same name, so without the qualifier this would assign the
    // member to itself.
    vsyncMode = zt::vsyncMode;
    if (application) {
        // One callback serves all three ids, and onApplicationMessage tells them apart by
        // comparing the id.
        HandlerCallback callback{messageHandler, this};
        requestMessageId_ = application->subscribe(callback);
        deviceRequestMessageId = requestMessageId_;
        createMessageId_ = application->subscribe(callback);
        resetMessageId_ = application->subscribe(callback);
    }
    // The ids must exist by now, because the posted message is recognised by createMessageId_.
    // Without an application there is nowhere to post, so the device is made on the calling
    // thread.
    if (application && onOtherThreadPosting())
        application->post(createMessageId_, nullptr);
    else
        createDevice();
}

void GraphicsDevice::teardown() {
    // The handlers go before the interfaces, so that a message dispatched later does not reach a
    // device without them. An id of 0 means that nothing was subscribed.
    if (application && requestMessageId_) {
        HandlerCallback callback{messageHandler, this};
        for (uint32_t id : {createMessageId_, resetMessageId_, requestMessageId_}) {
            application->removeHandler(id, callback);
            application->releaseId(id);
        }
        // The process-wide id is cleared only while it is still this object's own; one published
        // since by another device stays.
        if (deviceRequestMessageId == requestMessageId_) deviceRequestMessageId = 0;
    }
    adapterCache_.clear();
    if (probeDevice_) probeDevice_->Release();
    probeDevice_ = nullptr;
    direct3D_->Release();
    direct3D_ = nullptr;
    RefCountedObject::teardown();
}

// Each classified call overwrites the pair: a lost device sets the mark to 2, and the next
// successful call puts it back to 0.
bool GraphicsDevice::classify(host::HRESULT result) {
    lastResultClass_ = classifyDeviceResult(result, lostMark_);
    return lastResultClass_ == DeviceResultClass::ok;
}

// The pointer leads into adapterCache_, and reading a further adapter can move the vector's
// elements, so use it before the next query. A failure caches nothing, so the next call asks
// Direct3D again.
const AdapterInfo* GraphicsDevice::adapterInfo(int32_t adapter) {
    ZT_ASSERT(direct3D_, "adapter query without a Direct3D interface");
    for (const AdapterInfo& info : adapterCache_)
        if (info.adapter == adapter) return &info;
    AdapterInfo info;
    info.adapter = adapter;
    const auto index = static_cast<host::UINT>(adapter);
    if (!classify(direct3D_->GetDeviceCaps(index, host::D3DDEVTYPE_HAL, &info.caps))) return nullptr;
    if (!classify(direct3D_->GetAdapterIdentifier(index, 0, &info.identifier))) return nullptr;
    adapterCache_.push_back(info);
    return &adapterCache_.back();
}

int32_t GraphicsDevice::adapterAttribute(const String& name, int32_t adapter) {
    const AdapterInfo* info = adapterInfo(adapter);
    if (!info) return 0;
    const String key = lowerCase(name);
    const struct {
        const char16_t* name;
        host::DWORD value;
    } attributes[] = {
        {adapterAttributes::pixelShaderVersion, info->caps.PixelShaderVersion},
        {adapterAttributes::maxTextureWidth, info->caps.MaxTextureWidth},
        {adapterAttributes::maxTextureHeight, info->caps.MaxTextureHeight},
        {adapterAttributes::maxAnisotropy, info->caps.MaxAnisotropy},
        {adapterAttributes::rasterCaps, info->caps.RasterCaps},
        {adapterAttributes::vendorId, info->identifier.VendorId},
        {adapterAttributes::deviceId, info->identifier.DeviceId},
        {adapterAttributes::subSysId, info->identifier.SubSysId},
        {adapterAttributes::revision, info->identifier.Revision},
    };
    // Values leave as signed numbers, so shader version 3.0, 0xFFFF0300, comes out as -64768;
    // callers that compare versions must cast back to unsigned.
    for (const auto& attribute : attributes)
        if (key == attribute.name) return static_cast<int32_t>(attribute.value);
    return 0;
}

String GraphicsDevice::adapterText(const String& name, int32_t adapter) {
    if (lowerCase(name) != adapterAttributes::description) return {};
    const AdapterInfo* info = adapterInfo(adapter);
    if (!info) return {};
    const char* text = info->identifier.Description;
    // The bounded length keeps the read within the identifier's fixed array even if the text has
    // no terminator.
    return fromAnsiString(AnsiString(text, strnlen(text, adapterDescriptionMaxLength)));
}

// The unsigned cast matters: version 2.0 is 0xFFFF0200, and a failed query's 0 lies below it.
// Compared as signed numbers, 0 would exceed -65024 and pass.
bool GraphicsDevice::supportsPixelShaders(int32_t adapter) {
    return static_cast<uint32_t>(adapterAttribute(adapterAttributes::pixelShaderVersion, adapter)) >=
           pixelShaderVersionCode(2, 0);
}

Rect GraphicsDevice::adapterMonitorRect(int32_t adapter) {
    ZT_ASSERT(direct3D_, "adapter query without a Direct3D interface");
    return monitorRectOf(direct3D_->GetAdapterMonitor(static_cast<host::UINT>(adapter)));
}

int32_t GraphicsDevice::adapterForRect(const Rect& rect) {
    ZT_ASSERT(direct3D_, "adapter query without a Direct3D interface");
    const auto count = static_cast<int32_t>(direct3D_->GetAdapterCount());
    int32_t best = 0;
    int64_t bestArea = 0;
    for (int32_t adapter = 0; adapter < count; ++adapter) {
        Rect overlap;
        if (!intersectRect(overlap, adapterMonitorRect(adapter), rect)) continue;
        // Widening before the multiplication keeps large overlaps from overflowing. A 1000 x 500
        // rectangle split 600 to 400 across two monitors gives 300000 against 200000, so the first
        // adapter wins.
        const int64_t area = static_cast<int64_t>(overlap.width()) * overlap.height();
        if (area > bestArea) {
            best = adapter;
            bestArea = area;
        }
    }
    return best;
}

bool GraphicsDevice::displayMode(AdapterDisplayMode& mode, int32_t adapter) {
    ZT_ASSERT(direct3D_, "adapter query without a Direct3D interface");
    host::D3DDISPLAYMODE display{};
    const bool ok = classify(direct3D_->GetAdapterDisplayMode(static_cast<host::UINT>(adapter), &display));
    // The mode is written even when the query failed, so callers must look at the returned value
    // before using the refresh rate or format.
    mode.monitorRect = adapterMonitorRect(adapter);
    mode.refreshRate = display.RefreshRate;
    mode.format = display.Format;
    return ok;
}

int32_t GraphicsDevice::gpuTier(int32_t adapter) {
    const auto vendor = static_cast<uint32_t>(adapterAttribute(adapterAttributes::vendorId, adapter));
    const auto ps = static_cast<uint32_t>(adapterAttribute(adapterAttributes::pixelShaderVersion, adapter));
    // Vendor 0x8086 needs shader version 3.0 for tier 2 and gets 1 for version 2.0, where other
    // vendors already get 2. Failed queries give 0 for both values and end at tier 0.
    if (vendor == 0x8086) {
        if (ps >= pixelShaderVersionCode(3, 0)) return 2;
        return ps >= pixelShaderVersionCode(2, 0) ? 1 : 0;
    }
    return ps >= pixelShaderVersionCode(2, 0) ? 2 : 0;
}

bool GraphicsDevice::supportsLuminanceTextures(int32_t adapter) {
    // Only a yes is remembered; after a no or a failed query the next call asks again.
    if (luminanceTexturesSupported_) return true;
    ZT_ASSERT(direct3D_, "adapter query without a Direct3D interface");
    host::D3DDISPLAYMODE display{};
    if (!classify(direct3D_->GetAdapterDisplayMode(0, &display))) return false;
    luminanceTexturesSupported_ =
        classify(direct3D_->CheckDeviceFormat(static_cast<host::UINT>(adapter), host::D3DDEVTYPE_HAL, display.Format, 0,
                                              host::D3DRTYPE_TEXTURE, host::D3DFMT_L8));
    return luminanceTexturesSupported_;
}

void GraphicsDevice::createDevice() {
    const auto versionClass = static_cast<uint32_t>(windowsVersionClass());
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. Class
    // 5, for example, needs bit 0x20 in the set.
    if (versionClass >= 32 || !(probeDeviceVersionSet & (1u << versionClass))) return;
    host::D3DDISPLAYMODE display{};
    classify(direct3D_->GetAdapterDisplayMode(0, &display));
    HiddenToolWindow* focus = deviceFocusWindow();
    if (!focus->handle()) focus->placeHidden({0, 0, probeDeviceSide, probeDeviceSide});
    // Without a focus window no probe device is made, and checkDeviceState then goes by the
    // session lock alone.
    if (!focus->handle()) return;
    // The parameters live in a member because each later Reset passes them again.
    probeParameters_ = {};
    probeParameters_.BackBufferWidth = probeDeviceSide;
    probeParameters_.BackBufferHeight = probeDeviceSide;
    probeParameters_.BackBufferFormat = display.Format;
    probeParameters_.BackBufferCount = 1;
    probeParameters_.SwapEffect = host::D3DSWAPEFFECT_COPY;
    probeParameters_.Windowed = 1;
    probeParameters_.PresentationInterval = host::D3DPRESENT_INTERVAL_DEFAULT;
    if (probeDevice_) probeDevice_->Release();
    probeDevice_ = nullptr;
    // Direct3D would otherwise lower the calling thread's floating-point precision, which
    // FPU_PRESERVE prevents; MULTITHREADED makes the device do its own locking for calls from
    // several threads.
    constexpr host::DWORD behaviour =
        host::D3DCREATE_FPU_PRESERVE | host::D3DCREATE_MULTITHREADED | host::D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    host::IDirect3DDevice9Ex* device = nullptr;
    if (classify(direct3D_->CreateDeviceEx(0, host::D3DDEVTYPE_HAL, focus->handle(), behaviour, &probeParameters_,
                                           nullptr, &device)))
        probeDevice_ = device;
    else if (device)
        device->Release();
}

// The result of the reset is not reported here; the next checkDeviceState asks the device afresh.
void GraphicsDevice::resetProbeDevice() {
    GlobalMutexGuard guard(deviceResourceMutex);
    if (probeDevice_) probeDevice_->Reset(&probeParameters_);
}

bool GraphicsDevice::checkDeviceState() {
    if (isSessionLocked()) return false;
    GlobalMutexGuard guard(deviceResourceMutex);
    if (!probeDevice_) return true;
    switch (probeDevice_->CheckDeviceState(deviceFocusWindow()->handle())) {
    case host::D3DERR_DEVICELOST:
    // These two are success codes, which classify counts as ok, yet here they stop drawing because
    // the mode changed or the window is covered.
    case host::S_PRESENT_MODE_CHANGED:
    case host::S_PRESENT_OCCLUDED:
        return false;
    case host::D3DERR_DEVICENOTRESET:
        // Direct3D 9 wants Reset on the thread that created the device, so another thread posts it
        // and answers true before it has happened. Otherwise the reset runs here and its result
        // decides.
        if (application && onOtherThreadPosting()) {
            application->post(resetMessageId_, nullptr);
            return true;
        }
        return probeDevice_->Reset(&probeParameters_) == host::S_OK;
    default:
        return true;
    }
}

void GraphicsDevice::onApplicationMessage(RefCountedObject*, uint32_t id, RefCountedObject* data) {
    if (id == createMessageId_) {
        createDevice();
    } else if (id == resetMessageId_) {
        resetProbeDevice();
    } else if (id == requestMessageId_) {
        // The request id carries two kinds of work, told apart by the payload's type; other
        // payloads are ignored.
        if (auto* setUp = dynamic_cast<WindowSetUpRequest*>(data)) {
            GlobalMutexGuard guard(deviceResourceMutex);
            // The target clears itself from the request when it went first.
            if (setUp->swapChain) setUpWindowTarget(setUp->window.get(), setUp->mode, setUp->swapChain);
        } else if (auto* release = dynamic_cast<InterfaceReleaseRequest*>(data)) {
            // The wait runs outside deviceResourceMutex, since a thread needing that lock to drop
            // its reference could otherwise never finish. The window is placed only after the
            // interface has been let go.
            release->releaseWhenLast();
            if (release->window != 0 && checkDeviceState())
                setWindowPlacementRect(static_cast<host::HWND>(release->window), release->rectangle, false);
        }
    }
}

void GraphicsDevice::messageHandler(void* data, RefCountedObject* sender, uint32_t id, RefCountedObject* payload) {
    static_cast<GraphicsDevice*>(data)->onApplicationMessage(sender, id, payload);
}

GraphicsDevice* createGraphicsDevice() {
    host::IDirect3D9Ex* direct3D = nullptr;
    if (createD3D9ExThunk(host::D3D_SDK_VERSION, &direct3D) != host::S_OK || !direct3D) return nullptr;
    auto* device = new GraphicsDevice(direct3D);
    // The constructor added its own reference, so this drops the one from creation and leaves the
    // device as holder.
    direct3D->Release();
    return device;
}

// The lock is held across the hook, so two threads cannot each make a device. A null result is not
// remembered, and the next call tries again. The returned pointer carries no added reference.
GraphicsDevice* graphicsDevice() {
    GlobalMutexGuard guard(instanceLock);
    if (!instance && graphicsDeviceHook) instance = graphicsDeviceHook();
    return instance;
}

int32_t gpuVendorClass() {
    GraphicsDevice* device = graphicsDevice();
    if (!device) return 3;
    // A failed vendor query gives 0, which falls to the default class 3, the same answer as having
    // no device.
    switch (static_cast<uint32_t>(device->adapterAttribute(adapterAttributes::vendorId, 0))) {
    case 0x1002:
        return 2;
    case 0x10DE:
        return 1;
    case 0x8086:
        return 0;
    default:
        return 3;
    }
}

void startGraphicsDeviceInstanceModule() {
    if (!instanceLock) createGlobalMutex(instanceLock);
}

// Clearing the pointer under the lock keeps graphicsDevice from returning the freed object; a
// later call would go through the hook again.
void stopGraphicsDeviceInstanceModule() {
    GlobalMutexGuard guard(instanceLock);
    RefCountedObject::free(instance);
    instance = nullptr;
}

} // namespace zt
