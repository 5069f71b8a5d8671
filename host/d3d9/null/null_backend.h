#pragma once
// The null backend: adapters, caps and format support as a test sets them, every device's work
// recorded, pixels kept in the front's CPU memory. Clears and stretches change those pixels
// (stretches by nearest neighbour, converting formats); draws are recorded, not rasterised.
// CheckDeviceState and Present answer what the test scripted.
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "host/d3d9/backend.h"
#include "host/d3d9/front/formats.h"
#include "host/d3d9/null/records.h"

namespace host::d3d9 {

struct NullAdapter {
    AdapterFacts facts;
    // What CheckDeviceFormat and resource creation accept, whatever the display format.
    std::vector<FormatSupport> formats;
};

// One adapter: pixel shader 3.0, hardware rasterisation, anisotropy and LOD bias, X8R8G8B8 at
// 60 Hz; textures of every format of this layer, render targets of the 32- and 64-bit ones.
NullAdapter defaultNullAdapter();

class NullBackend : public Backend {
public:
    NullBackend();

    void setAdapters(std::vector<NullAdapter> adapters);
    // The answer of CheckDeviceState until changed. A reset while it is D3DERR_DEVICELOST fails
    // with it; a reset while it is D3DERR_DEVICENOTRESET succeeds and sets it to D3D_OK.
    void setDeviceState(HRESULT result);
    // Answers of the next presents, in order; D3D_OK once they are used up.
    void queuePresentResult(HRESULT result);
    // The devices made, in order; a log stays after its device ended.
    std::vector<std::shared_ptr<NullDeviceLog>> devices() const;
    std::shared_ptr<NullDeviceLog> lastDevice() const;

    UINT adapterCount() override;
    AdapterFacts adapter(UINT adapter) override;
    bool supportsFormat(UINT adapter, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type,
                        D3DFORMAT format) override;
    HRESULT createDevice(UINT adapter, HWND focusWindow, DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& parameters,
                         std::unique_ptr<DeviceBackend>& device) override;

    // For the devices: the scripted answers.
    HRESULT deviceState();
    HRESULT resetAnswer();
    HRESULT nextPresentResult();

private:
    mutable std::mutex lock_;
    std::vector<NullAdapter> adapters_;
    HRESULT deviceState_ = D3D_OK;
    std::deque<HRESULT> presentResults_;
    std::vector<std::shared_ptr<NullDeviceLog>> devices_;
};

} // namespace host::d3d9
