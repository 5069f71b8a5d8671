/*
 * Declares the calls a client makes on the Direct3D 9Ex layer as pure virtual methods, with no
 * behaviour of its own. Control starts at IDirect3D9Ex, whose CreateDeviceEx hands out a device;
 * the device then makes textures, buffers, shaders and swap chains through out parameters. Pixels
 * and vertices go in between a lock and its matching unlock, state is set on the device, draws use
 * the state set so far, and a present shows the result. The destructors are protected, so clients
 * end an object's life with Release, not with delete.
 */
#pragma once
// Direct3D 9Ex's interfaces as C++ classes of our own: the names, parameters and results of the
// methods this program calls, counted as COM counts them. AddRef and Release answer the new
// count; a child object (texture, surface, swap chain, buffer, shader) holds a reference to its
// device while anyone holds it, and a surface of a texture or swap chain counts with its owner.
// Shader code is handed over with its size: this layer does not read the code to find its end.
#include "host/d3d9/types.h"
#include "host/winsys/unknown.h"

namespace host {

class IDirect3DDevice9Ex;

class IDirect3DResource9 : public IUnknown {
public:
    // Moves the resource's contents where drawing will need them.
    virtual void PreLoad() = 0;

protected:
    // Being protected, the destructor makes a delete through this interface fail to compile; the
    // implementing class destroys itself when its count runs out.
    ~IDirect3DResource9() = default;
};

class IDirect3DSurface9 : public IDirect3DResource9 {
public:
    // The caller owns the record and the method fills it, so the size and format to expect from a
    // lock can be learned first.
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // A null rectangle locks the whole surface.
    virtual HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) = 0;
    // The pointer handed out by LockRect must not be used after this call.
    virtual HRESULT UnlockRect() = 0;

protected:
    ~IDirect3DSurface9() = default;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9 {
public:
    virtual DWORD GetLevelCount() = 0;

protected:
    ~IDirect3DBaseTexture9() = default;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
public:
    // As COM's rule for out parameters has it, the surface comes back with a reference that the
    // caller must release. Level 0 is the largest, and each next level halves the sides.
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
    // Locks one level without going through its surface; UnlockRect must then name the same level.
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;

protected:
    ~IDirect3DTexture9() = default;
};

class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9 {
public:
    // A null box locks the whole level.
    virtual HRESULT LockBox(UINT level, D3DLOCKED_BOX* lockedVolume, const D3DBOX* box, DWORD flags) = 0;
    // Ends the lock of this one level, so each LockBox needs its own call with the same level
    // number.
    virtual HRESULT UnlockBox(UINT level) = 0;

protected:
    ~IDirect3DVolumeTexture9() = default;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
    // A size of 0 locks from the offset to the end.
    virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) = 0;
    // Finish writing before this call and before a draw that reads the buffer: the pointer from
    // Lock is only good until here.
    virtual HRESULT Unlock() = 0;

protected:
    ~IDirect3DVertexBuffer9() = default;
};

// Adds no method to IUnknown: a client can only count it and hand it to SetPixelShader. Being a
// type apart from the vertex shader, it cannot be passed to the wrong setter.
class IDirect3DPixelShader9 : public IUnknown {
protected:
    ~IDirect3DPixelShader9() = default;
};

class IDirect3DVertexShader9 : public IUnknown {
protected:
    ~IDirect3DVertexShader9() = default;
};

class IDirect3DSwapChain9 : public IUnknown {
public:
    // Unlike the device's plain Present, this one takes flags; on the device, PresentEx does.
    virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                            const RGNDATA* dirtyRegion, DWORD flags) = 0;
    // The surface is returned with a reference. Direct3D 9 refuses a reset while back buffer
    // references are held, so release it before then.
    virtual HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) = 0;

protected:
    ~IDirect3DSwapChain9() = default;
};

// Holds the methods in an order and number of its own, so its virtual table does not match the one
// in Direct3D's SDK headers, and pointers cannot be exchanged with a system runtime.
class IDirect3DDevice9 : public IUnknown {
public:
    // The record is not const because Direct3D 9 may write the values it settled on back into it;
    // fill it anew rather than relying on what an earlier call left there.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) = 0;
    virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                            const RGNDATA* dirtyRegion) = 0;
    virtual HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* presentationParameters,
                                              IDirect3DSwapChain9** swapChain) = 0;
    // Chain 0 is the device's implicit one; additional chains are reached through the pointer that
    // created them.
    virtual HRESULT GetSwapChain(UINT swapChain, IDirect3DSwapChain9** result) = 0;
    virtual HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** surface) = 0;

    // Direct3D 9's trailing shared handle parameter is left out of this and the other creation
    // methods, so calls copied from SDK code must drop that argument.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture) = 0;
    virtual HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DVolumeTexture9** texture) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** vertexBuffer) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface) = 0;
    // In Direct3D 9 the source lies in system memory and the destination in the default pool,
    // which makes this the way to fill textures that cannot be locked.
    virtual HRESULT UpdateTexture(IDirect3DBaseTexture9* sourceTexture, IDirect3DBaseTexture9* destinationTexture) = 0;
    // The opposite direction to UpdateTexture: it brings a render target's pixels into a system
    // memory surface, which can then be locked and read.
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) = 0;
    // A null rectangle stands for the whole surface. Rectangles of different sizes scale the
    // image, with the filter choosing how.
    virtual HRESULT StretchRect(IDirect3DSurface9* sourceSurface, const RECT* sourceRect,
                                IDirect3DSurface9* destSurface, const RECT* destRect, D3DTEXTUREFILTERTYPE filter) = 0;

    // In Direct3D 9 a new target 0 also resets the viewport to the target's full size, so call
    // SetViewport after this and not before.
    virtual HRESULT SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* renderTarget) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // Only D3DCLEAR_TARGET: the devices have no depth or stencil surface.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    // Counts primitives, not vertices: 2 triangles read 6 vertices as a list but 4 as a strip.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) = 0;
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    // A draw's first vertex starts at offsetInBytes + startVertex * stride. The stride has to
    // agree with the layout given to SetFVF.
    virtual HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                                    UINT stride) = 0;

    virtual HRESULT CreateVertexShader(const void* function, UINT size, IDirect3DVertexShader9** shader) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    // Counts in registers of four floats: start 3 with count 2 reads 8 floats and sets registers 3
    // and 4.
    virtual HRESULT SetVertexShaderConstantF(UINT startRegister, const float* constantData, UINT vector4fCount) = 0;
    virtual HRESULT CreatePixelShader(const void* function, UINT size, IDirect3DPixelShader9** shader) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    virtual HRESULT SetPixelShaderConstantF(UINT startRegister, const float* constantData, UINT vector4fCount) = 0;

protected:
    ~IDirect3DDevice9() = default;
};

class IDirect3DDevice9Ex : public IDirect3DDevice9 {
public:
    virtual HRESULT PresentEx(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                              const RGNDATA* dirtyRegion, DWORD flags) = 0;
    // May answer success codes other than D3D_OK, such as S_PRESENT_OCCLUDED, so a test with
    // SUCCEEDED alone does not tell that the window is visible.
    virtual HRESULT CheckDeviceState(HWND destinationWindow) = 0;
    // The display mode is for full screen only; Direct3D 9Ex expects null there when the
    // parameters ask for a window.
    virtual HRESULT ResetEx(D3DPRESENT_PARAMETERS* presentationParameters, D3DDISPLAYMODEEX* fullscreenDisplayMode) = 0;

protected:
    ~IDirect3DDevice9Ex() = default;
};

class IDirect3D9 : public IUnknown {
public:
    // Adapter arguments elsewhere in this interface run from 0 to this count less one.
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    // A combination that is not supported is an ordinary answer here, given as a failing HRESULT,
    // and need not mean that the call was wrong.
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) = 0;
    // 0 for an adapter that does not exist.
    virtual HMONITOR GetAdapterMonitor(UINT adapter) = 0;

protected:
    ~IDirect3D9() = default;
};

class IDirect3D9Ex : public IDirect3D9 {
public:
    // The root of every other object: the device comes back with a reference for the caller, and
    // the presentation parameters also describe its implicit swap chain.
    virtual HRESULT CreateDeviceEx(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                   D3DPRESENT_PARAMETERS* presentationParameters,
                                   D3DDISPLAYMODEEX* fullscreenDisplayMode, IDirect3DDevice9Ex** device) = 0;

protected:
    ~IDirect3D9Ex() = default;
};

} // namespace host
