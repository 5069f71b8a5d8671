/*
 * Declares the root object a program gets first. Apart from its reference count it holds only a
 * shared pointer to one backend, and its queries are forwarded there at the time of the call.
 */
#pragma once
// The Direct3D object: the adapters as the backend describes them, and device creation.
#include <memory>

#include "host/d3d9/backend.h"
#include "host/d3d9/front/object.h"
#include "host/d3d9/interfaces.h"

namespace host::d3d9 {

// Counted supplies the COM methods and the lifetime; this class adds only the adapter queries and
// CreateDeviceEx.
class Direct3D : public Counted<IDirect3D9Ex> {
public:
    // The backend must not be null, since the methods dereference it without a test.
    explicit Direct3D(std::shared_ptr<Backend> backend)
        : backend_(std::move(backend)) {}
    std::string describe() const override;
    // The reference is good for as long as this object lives.
    Backend& backend() { return *backend_; }

    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDeviceEx(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                           D3DPRESENT_PARAMETERS* presentationParameters, D3DDISPLAYMODEEX* fullscreenDisplayMode,
                           IDirect3DDevice9Ex** device) override;

private:
    // Const, so an object keeps the backend it was made with; a later setD3D9Backend affects only
    // objects created after it.
    const std::shared_ptr<Backend> backend_;
};

} // namespace host::d3d9
