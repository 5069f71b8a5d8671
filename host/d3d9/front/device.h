#pragma once
// The device: the one place where a device's rules are kept. Every call takes the device lock, so
// threads that create, lock, update and preload resources while another draws are serialised;
// the backend does the rendering work under that lock.
#include <array>
#include <memory>
#include <mutex>

#include "host/d3d9/backend.h"
#include "host/d3d9/front/object.h"
#include "host/d3d9/interfaces.h"

namespace host::d3d9 {

class Direct3D;
class SwapChain;
class Surface;
class BaseTexture;
class VertexBuffer;
class Shader;

// An object bound into the device state, held until it is replaced.
template <typename T> struct Binding {
    T* object = nullptr;
    std::shared_ptr<Object> hold;

    // Binds another object; the old hold goes to the caller, to be let go outside the lock.
    std::shared_ptr<Object> bind(T* next) {
        std::shared_ptr<Object> old = std::move(hold);
        object = next;
        hold = next ? next->hold() : nullptr;
        return old;
    }
};

class Device : public Counted<IDirect3DDevice9Ex> {
public:
    Device(std::shared_ptr<Direct3D> direct3d, UINT adapter, const AdapterFacts& facts, HWND focusWindow,
           std::unique_ptr<DeviceBackend> backend);
    ~Device() override;
    std::string describe() const override;

    // Makes the implicit swap chain from checked parameters.
    HRESULT start(const D3DPRESENT_PARAMETERS& parameters);

    std::recursive_mutex& lock() { return lock_; }
    DeviceBackend& backend() { return *backend_; }
    const AdapterFacts& facts() const { return facts_; }
    HWND focusWindow() const { return focusWindow_; }
    // Whether the adapter takes resources of this kind.
    bool supports(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);

    HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* presentationParameters,
                                      IDirect3DSwapChain9** swapChain) override;
    HRESULT GetSwapChain(UINT swapChain, IDirect3DSwapChain9** result) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture) override;
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture9** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** vertexBuffer) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* sourceTexture, IDirect3DBaseTexture9* destinationTexture) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) override;
    HRESULT StretchRect(IDirect3DSurface9* sourceSurface, const RECT* sourceRect, IDirect3DSurface9* destSurface,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;

    HRESULT SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* renderTarget) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                            UINT stride) override;

    HRESULT CreateVertexShader(const void* function, UINT size, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetVertexShaderConstantF(UINT startRegister, const float* constantData, UINT vector4fCount) override;
    HRESULT CreatePixelShader(const void* function, UINT size, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetPixelShaderConstantF(UINT startRegister, const float* constantData, UINT vector4fCount) override;

    HRESULT PresentEx(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion,
                      DWORD flags) override;
    HRESULT CheckDeviceState(HWND destinationWindow) override;
    HRESULT ResetEx(D3DPRESENT_PARAMETERS* presentationParameters, D3DDISPLAYMODEEX* fullscreenDisplayMode) override;

protected:
    // The last reference went: the device lets go of its state and chain and reports what lives on.
    void uncounted() override;

private:
    std::shared_ptr<Device> self() { return std::static_pointer_cast<Device>(shared_from_this()); }
    // The bindings of a new or reset device; the old holds go to the caller.
    std::vector<std::shared_ptr<Object>> resetState();
    HRESULT reset(D3DPRESENT_PARAMETERS* parameters, const D3DDISPLAYMODEEX* mode);
    HRESULT createShader(const void* function, UINT size, bool vertex, std::shared_ptr<Shader>& shader);
    HRESULT setShader(IUnknown* shader, bool vertex);
    HRESULT setConstants(UINT startRegister, const float* data, UINT count, bool vertex);

    const std::shared_ptr<Direct3D> direct3d_;
    const UINT adapter_;
    const AdapterFacts facts_;
    const HWND focusWindow_;
    const std::unique_ptr<DeviceBackend> backend_;
    std::recursive_mutex lock_;
    bool ended_ = false;
    bool inScene_ = false;
    std::shared_ptr<SwapChain> implicit_;
    DeviceState state_;
    Binding<Surface> renderTarget_;
    std::array<Binding<BaseTexture>, textureStages> textures_;
    Binding<VertexBuffer> stream_;
    Binding<Shader> pixelShader_;
    Binding<Shader> vertexShader_;
};

} // namespace host::d3d9
