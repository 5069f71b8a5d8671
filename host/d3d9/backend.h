#pragma once
// The seam under the Direct3D 9Ex front. The front keeps Direct3D's rules (counts, pools, locks,
// dirty regions, argument checks, the device lock, injected faults, the video-memory budget) and
// every resource's bytes in CPU memory; a backend answers the adapter facts and does the work that
// needs a GPU: clears, copies between render targets, draws and presents. The null backend keeps
// pixels in CPU memory and records draws; a GL backend renders them.
//
// The front calls a device's backend under that device's lock, from whichever thread called the
// front. Creation, locks, UpdateTexture and GetDesc work on CPU memory and reach the backend only
// to read back a render target (readBack); a backend bound to one thread learns of the other
// changes through the stores' versions.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/d3d9/types.h"

namespace host::d3d9 {

constexpr UINT textureStages = 8;
// Float constant registers of the shader models this layer offers (3.0).
constexpr UINT pixelConstantRegisters = 224;
constexpr UINT vertexConstantRegisters = 256;
// One past the highest state number of each kind that the front accepts.
constexpr UINT renderStateSlots = 210;
constexpr UINT samplerStateSlots = 11;
constexpr UINT stageStateSlots = 7;

// What a backend hangs on a store (a GL texture or buffer). Released with the store, on the thread
// that lets go of it last.
class BackendData {
public:
    virtual ~BackendData() = default;
};

// Bytes the front keeps for one level of a texture, a surface, a buffer or a shader's code.
struct Store {
    // Unique in the process, never reused.
    uint64_t serial = 0;
    // Zero-filled when made.
    std::vector<uint8_t> bytes;
    // Raised by every change the front makes to the bytes, so that a backend can tell that its
    // copy is older.
    uint64_t version = 1;
    // A cache of the backend's, which it may set on a store it sees as const.
    mutable std::unique_ptr<BackendData> backendData;
};

struct PixelStore : Store {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    UINT width = 0;
    UINT height = 0;
    UINT depth = 1;
    UINT bytesPerPixel = 0;
    UINT rowPitch = 0;
    UINT slicePitch = 0;
    // When version changedVersion changed only the bytes of this box (UpdateTexture's copy): a
    // backend whose copy is one version older brings just the box up to date.
    uint64_t changedVersion = 0;
    D3DBOX changed{};

    // The first byte of a pixel.
    std::size_t offset(UINT x, UINT y, UINT z = 0) const {
        return static_cast<std::size_t>(z) * slicePitch + static_cast<std::size_t>(y) * rowPitch +
               static_cast<std::size_t>(x) * bytesPerPixel;
    }
    uint8_t* at(UINT x, UINT y, UINT z = 0) { return bytes.data() + offset(x, y, z); }
    const uint8_t* at(UINT x, UINT y, UINT z = 0) const { return bytes.data() + offset(x, y, z); }
};

struct ShaderStore : Store {
    bool vertex = false;
};

// A bound texture as a draw sees it: its levels, largest first.
struct TextureView {
    uint64_t serial = 0;
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
    std::vector<PixelStore*> levels;
};

// The fixed-function state a draw uses.
struct PipelineState {
    // Indexed by state number; states outside the accepted set stay 0.
    std::array<DWORD, renderStateSlots> renderStates{};
    std::array<std::array<DWORD, samplerStateSlots>, textureStages> samplerStates{};
    std::array<std::array<DWORD, stageStateSlots>, textureStages> stageStates{};
    D3DMATRIX world{};
    D3DMATRIX view{};
    D3DMATRIX projection{};
    D3DVIEWPORT9 viewport{};
    DWORD fvf = 0;
    UINT streamOffset = 0;
    UINT streamStride = 0;
};

// The device state a draw uses, apart from the bound objects.
struct DeviceState : PipelineState {
    std::array<float, pixelConstantRegisters * 4> pixelConstants{};
    std::array<float, vertexConstantRegisters * 4> vertexConstants{};
    // One past the highest register ever set, so that records copy only what is in use.
    UINT pixelConstantsUsed = 0;
    UINT vertexConstantsUsed = 0;
};

struct DrawCall {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    UINT startVertex = 0;
    UINT primitiveCount = 0;
    UINT vertexCount = 0;
    const DeviceState* state = nullptr;
    // Stream 0's buffer; the vertices start at state->streamOffset + startVertex * stride.
    const Store* vertices = nullptr;
    PixelStore* target = nullptr;
    std::array<const TextureView*, textureStages> textures{};
    const ShaderStore* pixelShader = nullptr;
    const ShaderStore* vertexShader = nullptr;
};

struct PresentCall {
    uint64_t swapChain = 0;
    // The buffer shown and its place among the chain's buffers.
    PixelStore* buffer = nullptr;
    UINT bufferIndex = 0;
    const RECT* sourceRect = nullptr;
    const RECT* destRect = nullptr;
    // The override, else the chain's device window, else the device's focus window.
    HWND window = 0;
    DWORD flags = 0;
    const D3DPRESENT_PARAMETERS* parameters = nullptr;
};

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    // A swap chain with the front's checked parameters: the implicit one (serial of the chain)
    // at creation and after each reset, or an additional one.
    virtual HRESULT createSwapChain(uint64_t swapChain, const D3DPRESENT_PARAMETERS& parameters) = 0;
    // Before the implicit chain is made again; a failure leaves the device as it was.
    virtual HRESULT reset(const D3DPRESENT_PARAMETERS& parameters) = 0;
    virtual HRESULT checkDeviceState(HWND window) = 0;
    // The code is in the store's bytes; D3DERR_INVALIDCALL for code the backend cannot run.
    virtual HRESULT createShader(ShaderStore& shader) = 0;
    // Brings the bytes of a render target up to date before the front reads or changes them.
    virtual void readBack(PixelStore& target) = 0;
    virtual void preload(const TextureView& resource) = 0;
    // Rectangles already clipped to the target and the viewport, none empty.
    virtual HRESULT clear(PixelStore& target, const std::vector<RECT>& rects, D3DCOLOR color) = 0;
    // Checked rectangles inside both stores.
    virtual HRESULT stretchRect(PixelStore& source, const RECT& sourceRect, PixelStore& dest, const RECT& destRect,
                                D3DTEXTUREFILTERTYPE filter) = 0;
    virtual HRESULT draw(const DrawCall& call) = 0;
    virtual HRESULT present(const PresentCall& call) = 0;
    // The device's last reference went; the objects still alive, one line each.
    virtual void ended(const std::vector<std::string>& liveObjects) = 0;
};

struct AdapterFacts {
    D3DCAPS9 caps{};
    D3DADAPTER_IDENTIFIER9 identifier{};
    HMONITOR monitor = 0;
    D3DDISPLAYMODE displayMode{};
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual UINT adapterCount() = 0;
    // Only for adapters below the count.
    virtual AdapterFacts adapter(UINT adapter) = 0;
    virtual bool supportsFormat(UINT adapter, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type,
                                D3DFORMAT format) = 0;
    // Parameters as the front completed and checked them.
    virtual HRESULT createDevice(UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                                 const D3DPRESENT_PARAMETERS& parameters, std::unique_ptr<DeviceBackend>& device) = 0;
};

} // namespace host::d3d9
