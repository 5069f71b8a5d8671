/*
 * Answers adapter queries from what the backend describes and builds devices on top of it. The
 * methods that return an HRESULT consult the queue of injected faults near their start, and each
 * adapter index is checked before it is used to read the backend's data. Device creation follows a
 * fixed sequence: validate, complete a private copy of the parameters, let the backend make its
 * device, start the front device, and only then register it and write the caller's outputs.
 */
#include "host/d3d9/front/direct3d.h"

#include "host/d3d9/front/device.h"
#include "host/d3d9/front/faults.h"
#include "host/d3d9/front/present_parameters.h"

namespace host::d3d9 {

namespace {

// A behaviour bit outside this mask makes CreateDeviceEx fail rather than being ignored.
constexpr DWORD acceptedBehaviour = D3DCREATE_FPU_PRESERVE | D3DCREATE_MULTITHREADED |
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING;

} // namespace

std::string Direct3D::describe() const {
    return "direct3d " + std::to_string(serial()) + " count " + std::to_string(count());
}

UINT Direct3D::GetAdapterCount() {
    return backend_->adapterCount();
}

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) {
    if (HRESULT fault = injectedFault("GetAdapterIdentifier")) return fault;
    // Any flag at all is refused. The index test has to come before adapter() is called with it.
    if (!identifier || flags || adapter >= backend_->adapterCount()) return D3DERR_INVALIDCALL;
    *identifier = backend_->adapter(adapter).identifier;
    return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (HRESULT fault = injectedFault("GetAdapterDisplayMode")) return fault;
    if (!mode || adapter >= backend_->adapterCount()) return D3DERR_INVALIDCALL;
    *mode = backend_->adapter(adapter).displayMode;
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    if (HRESULT fault = injectedFault("CheckDeviceFormat")) return fault;
    if (adapter >= backend_->adapterCount()) return D3DERR_INVALIDCALL;
    // A bad adapter is an invalid call, but a well-formed question whose answer is no gets
    // D3DERR_NOTAVAILABLE, so a caller can tell the two apart.
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    return backend_->supportsFormat(adapter, adapterFormat, usage, resourceType, checkFormat) ? D3D_OK
                                                                                              : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) {
    if (HRESULT fault = injectedFault("GetDeviceCaps")) return fault;
    if (!caps || adapter >= backend_->adapterCount()) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    *caps = backend_->adapter(adapter).caps;
    // Written after the copy, so these two fields match the request whatever the backend's stored
    // caps hold.
    caps->DeviceType = deviceType;
    caps->AdapterOrdinal = adapter;
    return D3D_OK;
}

HMONITOR Direct3D::GetAdapterMonitor(UINT adapter) {
    // There is no error code to return here, so an index out of range yields a null monitor.
    return adapter < backend_->adapterCount() ? backend_->adapter(adapter).monitor : 0;
}

HRESULT Direct3D::CreateDeviceEx(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* presentationParameters, D3DDISPLAYMODEEX* fullscreenDisplayMode,
                                 IDirect3DDevice9Ex** device) {
    // Tested before the fault queue, so a call with a null device pointer uses up no queued fault.
    // Past this point every failure leaves the caller's pointer null.
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (HRESULT fault = injectedFault("CreateDeviceEx")) return fault;
    if (adapter >= backend_->adapterCount() || !presentationParameters) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // Exactly one kind of vertex processing; a full-screen device needs its focus window.
    DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING);
    // Subtracting 1 and masking clears the lowest set bit: with both processing bits set one
    // remains and the call fails, with a single bit nothing remains. The last test catches neither
    // bit being set.
    if ((behaviorFlags & ~acceptedBehaviour) || (processing & (processing - 1)) || !processing)
        return D3DERR_INVALIDCALL;
    // A windowed device must not bring a full-screen mode. A full-screen one may leave the mode
    // null.
    if (presentationParameters->Windowed ? fullscreenDisplayMode != nullptr : !focusWindow) return D3DERR_INVALIDCALL;
    AdapterFacts facts = backend_->adapter(adapter);
    // Completion works on a copy, so a failure in any later step leaves the caller's structure as
    // it was.
    D3DPRESENT_PARAMETERS p = *presentationParameters;
    if (HRESULT result = completeParameters(p, focusWindow, facts); FAILED(result)) return result;
    std::unique_ptr<DeviceBackend> deviceBackend;
    if (HRESULT result = backend_->createDevice(adapter, focusWindow, behaviorFlags, p, deviceBackend); FAILED(result))
        return result;
    // The device receives a shared pointer to this object. shared_from_this needs this object to
    // be owned by a shared pointer already, which makeCounted provides.
    auto made = makeCounted<Device>(std::static_pointer_cast<Direct3D>(shared_from_this()), adapter, facts, focusWindow,
                                    std::move(deviceBackend));
    // The new device already has a count of 1, so dropping the local pointer would not end it; a
    // failed start has to release that count.
    if (HRESULT result = made->start(p); FAILED(result)) {
        made->Release();
        return result;
    }
    // Registered only once started, so a device that failed is never listed. The count of 1 passes
    // to the caller with the raw pointer.
    registerObject(made);
    *presentationParameters = p;
    *device = made.get();
    return D3D_OK;
}

} // namespace host::d3d9
