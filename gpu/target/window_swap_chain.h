#pragma once
// WindowSwapChain: the render target of one window drawn on the GPU: its window's device (or an
// additional swap chain on it), its back buffer, the frame operations, and the bookkeeping that
// survives a lost device. Every operation but present runs guarded: under the resource mutex,
// each Direct3D call classified into the target's state and result class, stopping at the first
// failure, and afterDeviceCall at the end, which frees the window's render device when a call
// reported a lost device. That hands this target to its release handler, possibly while the
// operation still runs: the operation keeps the target alive until it has its answer.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "gpu/device/device_manager.h"
#include "gpu/device/device_result.h"
#include "gpu/resources/device_object.h"
#include "host/d3d9/interfaces.h"
#include "platform/windows/viewport_subject.h"

namespace zt {

class DeviceShader;
class DeviceSurface;
class DeviceTexture;
class DeviceVertexBuffer;
class DeviceVolumeTexture;
class GraphicsDevice;
class RenderDevice;
class WindowSetUpRequest;

// Target states.
constexpr uint8_t targetReady = 0;
constexpr uint8_t targetSetUpPending = 1;
constexpr uint8_t targetLost = 2;

// Flag bits of drawPrimitives.
constexpr uint32_t drawTextured = 1;
constexpr uint32_t drawColoured = 2;
constexpr uint32_t drawAlpha = 4;
constexpr uint32_t drawLighting = 8;

// Texture stages a draw can bind.
constexpr int32_t maxTextureStages = 8;

// Blend modes of the target.
constexpr uint8_t blendNormal = 0;
constexpr uint8_t blendMaximum = 1;
constexpr uint8_t blendSeparateAlpha = 2;

// Flag bits of clear.
constexpr uint32_t clearTargetFlag = 1;
constexpr uint32_t clearDepthFlag = 2;

class WindowSwapChain : public ViewportObserver {
public:
    explicit WindowSwapChain(ViewportSubject* window);

    // Presents through the device's own chain with the flip model: whole frames, the back
    // buffers taking turns, so partial redraws must cover the previous frame's damage too.
    virtual bool usesFlipModel();
    // Moves the hook window with the window.
    void viewportChanged() override;
    virtual bool beginScene();
    virtual bool endScene();
    virtual bool present(const Rect& source, const Rect& destination);
    virtual bool clear(const Rect* rects, uint32_t count, host::D3DCOLOR color, float depth, uint32_t flags);
    virtual bool applyBaseStates();
    virtual bool setRenderTarget(DeviceSurface* surface);
    virtual DeviceSurface* currentRenderTarget();
    virtual bool backBufferSurface(DeviceSurface*& surface);
    virtual bool setViewport(const Rect& rect, float minDepth, float maxDepth);
    // Kind 0 world, 1 view, 2 projection.
    virtual bool setTransform(int32_t kind, const host::D3DMATRIX& matrix);
    virtual bool setCullMode(bool noCulling);
    virtual std::pair<float, float> pixelCentreOffset();
    // Null when the device refused; the creation's class becomes the target's last result class,
    // and resultClass's when given (for callers on other threads, whose calls share the target).
    virtual DeviceTexture* createTexture(uint8_t kind, int32_t width, int32_t height, bool mipmapped,
                                         DeviceResultClass* resultClass = nullptr);
    virtual DeviceVolumeTexture* createVolumeTexture(int32_t width, int32_t height, int32_t depth);

    // Components are vertexComponent bits; null when the device refused.
    virtual DeviceVertexBuffer* createVertexBuffer(int32_t vertexCount, uint32_t components, int32_t texCoordSets);
    // Draws the buffer's range with textures[i] on stage i (entries may be null); count is the
    // array's length. Flags are draw bits.
    virtual bool drawPrimitives(std::span<DeviceTexture* const> textures, int32_t count, DeviceVertexBuffer* vertices,
                                uint32_t flags);
    // Binds a texture, a volume texture (when texture is null) or nothing for a shader pass.
    virtual bool setTexture(int32_t stage, DeviceTexture* texture, DeviceVolumeTexture* volume);
    virtual bool stretchRect(DeviceSurface* source, DeviceSurface* destination, const Rect* sourceRects,
                             const Rect* destinationRects, int32_t count);
    // For the following draws.
    virtual bool setBlendMode(uint8_t mode);
    // The code goes through shaderCompileHook when one is set; null when that or the device
    // refused.
    virtual DeviceShader* createShader(const std::vector<uint8_t>& code, bool vertex, int32_t extra);
    // Null unbinds both kinds.
    virtual bool setShader(DeviceShader* shader);
    // Four floats per register.
    virtual bool setShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount, bool vertex);

    // The shape of every guarded operation: false and the lost state without render device or
    // device, else the calls' answer; afterDeviceCall in every case.
    template <typename Calls> bool guarded(Calls&& calls);
    // Classifies into the target's state and result class; true for ok.
    bool call(host::HRESULT result) {
        lastResultClass = classifyDeviceResult(result, state);
        return lastResultClass == DeviceResultClass::ok;
    }
    // After a lost device: remembers whether the next set-up may be exclusive, and frees the
    // window's render device.
    void afterDeviceCall();

    RenderDevice* renderDevice() const { return renderDevice_; }

    uint8_t state = targetReady;
    DeviceResultClass lastResultClass = DeviceResultClass::ok;
    ReleaseHandler releaseHandler;
    bool usesAdditionalSwapChain = false;
    bool flipModelAllowed = false;
    // Counted; only with usesAdditionalSwapChain.
    host::IDirect3DSwapChain9* additionalSwapChain = nullptr;
    bool exclusiveAtSetUp = false;
    int32_t maxAnisotropy = 0;
    DeviceSurface* renderTarget = nullptr;
    // Owned.
    DeviceSurface* backBuffer = nullptr;
    uint8_t blendMode = 0;
    bool lodBiasSupported = false;
    // Counted.
    host::IDirect3DVertexBuffer9* quadVertices = nullptr;
    DeviceSurface* depthSurface = nullptr;
    uint32_t refreshRate = 0;
    WindowSetUpRequest* pendingRequest = nullptr;
    bool exclusiveNow = false;
    bool fullScreenWindow = false;

protected:
    friend class RenderDevice;
    friend class GraphicsDevice;
    void teardown() override;
    host::IDirect3DDevice9Ex* device() const;

    RenderDevice* renderDevice_ = nullptr;
};

template <typename Calls> bool WindowSwapChain::guarded(Calls&& calls) {
    // afterDeviceCall may hand this target to a release handler that frees it: it stays alive
    // until the answer is settled, and nothing touches it after that.
    const Ref<WindowSwapChain> keep = Ref<WindowSwapChain>::share(this);
    GlobalMutexGuard guard(deviceResourceMutex);
    bool answer = false;
    if (host::IDirect3DDevice9Ex* d = device())
        answer = calls(d);
    else
        state = targetLost;
    afterDeviceCall();
    return answer;
}

} // namespace zt
