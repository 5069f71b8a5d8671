#pragma once
// DeviceObject: what every object made on a window's render device shares: the result pair of
// its last Direct3D call, the link to its render device and the release handler that the render
// device calls when it drops the object (a lost device). The owner recreates the object then.
#include <cstdint>

#include "foundation/core/ref_counted_object.h"
#include "gpu/device/device_result.h"
#include "host/winsys/types.h"

namespace zt {

class RenderDevice;

// Called with the object that its render device lets go of; without a handler nobody frees it.
struct ReleaseHandler {
    void (*function)(void* data, RefCountedObject* object) = nullptr;
    void* data = nullptr;
    explicit operator bool() const { return function != nullptr; }
};

// Hands the object to the handler, or frees it when there is none and the caller asks so.
void callReleaseHandler(const ReleaseHandler& handler, RefCountedObject* object);

class DeviceObject : public RefCountedObject {
public:
    RenderDevice* renderDevice() const { return renderDevice_; }
    // Classifies into the object's pair; true for ok.
    bool classify(host::HRESULT result) {
        lastResultClass = classifyDeviceResult(result, lostMark);
        return lastResultClass == DeviceResultClass::ok;
    }

    DeviceResultClass lastResultClass = DeviceResultClass::ok;
    uint8_t lostMark = 0;
    ReleaseHandler releaseHandler;

protected:
    friend class RenderDevice;
    RenderDevice* renderDevice_ = nullptr;
};

} // namespace zt
