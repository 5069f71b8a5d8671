#pragma once
// GraphicsDevice: the process's one holder of the Direct3D 9Ex interface. It answers the
// per-adapter questions (capabilities and identifier, cached per adapter; monitor rectangle,
// display mode, the adapter that shows a rectangle best, capability tier, luminance textures),
// keeps the small probe device whose state tells whether drawing may go on, and runs on the
// main thread the device work that other threads post to it.
#include <cstdint>
#include <vector>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "gpu/device/device_result.h"
#include "host/d3d9/interfaces.h"

namespace zt {

class OffscreenViewport;
class ViewportSubject;
class WindowSwapChain;

// The facts of one adapter as first read; only adapters read without failure are kept.
struct AdapterInfo {
    int32_t adapter = 0;
    host::D3DCAPS9 caps{};
    host::D3DADAPTER_IDENTIFIER9 identifier{};
};

struct AdapterDisplayMode {
    Rect monitorRect;
    uint32_t refreshRate = 0;
    host::D3DFORMAT format = host::D3DFMT_UNKNOWN;
    int32_t adapter = 0;
};

// The D3DPS_VERSION encoding.
constexpr uint32_t pixelShaderVersionCode(uint32_t major, uint32_t minor) {
    return 0xFFFF0000u | (major << 8) | minor;
}

class GraphicsDevice : public RefCountedObject {
public:
    // Takes its own reference to the interface.
    explicit GraphicsDevice(host::IDirect3D9Ex* direct3D);

    // The adapter whose monitor overlaps the rectangle most, the lower index on equal areas; 0
    // when none overlaps.
    virtual int32_t adapterForRect(const Rect& rect);
    // A numeric attribute by name (adapterAttributes); 0 for another name or a failed query.
    virtual int32_t adapterAttribute(const String& name, int32_t adapter);
    // Fills the monitor rectangle, refresh rate and format; the adapter field stays the caller's.
    virtual bool displayMode(AdapterDisplayMode& mode, int32_t adapter);
    // A new target for the window, set up at once on the main thread (null when that failed);
    // from another thread it is answered pending and set up later by the main thread.
    virtual WindowSwapChain* createWindowTarget(ViewportSubject* window, const AdapterDisplayMode& mode);
    // False while drawing cannot go on: the session is locked, or the device is lost or hidden.
    virtual bool checkDeviceState();
    // 0..2: what the adapter's pixel shaders allow the renderer to do.
    virtual int32_t gpuTier(int32_t adapter);
    // Whether L8 textures work on the adapter with the primary display's format.
    virtual bool supportsLuminanceTextures(int32_t adapter);

    // The adapter's description; empty for another name or a failed query.
    String adapterText(const String& name, int32_t adapter);
    // Pixel shaders of version 2.0 or later.
    bool supportsPixelShaders(int32_t adapter);
    Rect adapterMonitorRect(int32_t adapter);
    // A window subject of that size that is never shown.
    Ref<OffscreenViewport> createOffscreenViewport(int32_t width, int32_t height);
    // Gives the target its device or chain on the window; on failure the target goes to its
    // release handler and the reference becomes null.
    void setUpWindowTarget(ViewportSubject* window, const AdapterDisplayMode& mode, WindowSwapChain*& swapChain);
    // Makes the probe device on the hidden focus window, when the version set includes the
    // system's version class.
    void createDevice();
    // The handler of the device's message ids, on the main thread.
    void onApplicationMessage(RefCountedObject* sender, uint32_t id, RefCountedObject* data);

    host::IDirect3D9Ex* direct3D() const { return direct3D_; }
    host::IDirect3DDevice9Ex* probeDevice() const { return probeDevice_; }
    const host::D3DPRESENT_PARAMETERS& probeParameters() const { return probeParameters_; }
    DeviceResultClass lastResultClass() const { return lastResultClass_; }
    uint8_t lostMark() const { return lostMark_; }
    uint32_t createMessageId() const { return createMessageId_; }
    uint32_t resetMessageId() const { return resetMessageId_; }

    // Written by every window set-up, read by texture creation.
    bool a16b16g16r16Supported = false;
    // The vsync setting when the device was made.
    uint8_t vsyncMode = 0;
    // Back buffers of exclusive full-screen targets (Direct3D takes 0 as one).
    uint32_t fullScreenBackBufferCount = 0;

protected:
    void teardown() override;

private:
    // The cached facts of the adapter, read on first use; null when a query failed.
    const AdapterInfo* adapterInfo(int32_t adapter);
    // Classifies into the device's own result pair; true for ok.
    bool classify(host::HRESULT result);
    void resetProbeDevice();
    static void messageHandler(void* data, RefCountedObject* sender, uint32_t id, RefCountedObject* payload);

    DeviceResultClass lastResultClass_ = DeviceResultClass::ok;
    uint8_t lostMark_ = 0;
    host::IDirect3D9Ex* direct3D_ = nullptr;
    std::vector<AdapterInfo> adapterCache_;
    host::IDirect3DDevice9Ex* probeDevice_ = nullptr;
    host::D3DPRESENT_PARAMETERS probeParameters_{};
    // Its own subscription of the process-wide request id.
    uint32_t requestMessageId_ = 0;
    uint32_t resetMessageId_ = 0;
    uint32_t createMessageId_ = 0;
    bool luminanceTexturesSupported_ = false;
};

// Makes the process's device; null without Direct3D 9Ex.
using GraphicsDeviceHook = GraphicsDevice* (*)();
extern GraphicsDeviceHook graphicsDeviceHook;
GraphicsDevice* createGraphicsDevice();

// The process's device, made on the first call through the hook; null while Direct3D 9Ex is
// missing.
GraphicsDevice* graphicsDevice();
// 0 Intel, 1 NVIDIA, 2 AMD, 3 any other or no device, by the vendor of adapter 0.
int32_t gpuVendorClass();

// Module start and end of the process's device: its lock, and freeing it.
void startGraphicsDeviceInstanceModule();
void stopGraphicsDeviceInstanceModule();

} // namespace zt
