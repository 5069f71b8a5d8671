/*
 * Sorts the HRESULT of a Direct3D call into a class and logs failures; the listed success codes
 * return from inside the switch, so they never reach the log call.
 */
#include "gpu/device/device_result.h"

#include "foundation/logging/logging.h"
#include "foundation/text/numbers.h"
#include "gpu/gpu_constants.h"
#include "host/d3d9/types.h"

namespace zt {

DeviceResultClass classifyDeviceResult(host::HRESULT result, uint8_t& lostMark) {
    lostMark = 0;
    DeviceResultClass resultClass;
    switch (result) {
    case host::S_OK:
    case host::S_PRESENT_MODE_CHANGED:
    case host::S_PRESENT_OCCLUDED:
        return DeviceResultClass::ok;
    case host::E_NOTIMPL:
    case host::D3DERR_INVALIDCALL:
        resultClass = DeviceResultClass::rejected;
        break;
    case host::D3DERR_OUTOFVIDEOMEMORY:
        resultClass = DeviceResultClass::outOfVideoMemory;
        break;
    case host::D3DERR_DEVICELOST:
    case host::D3DERR_DEVICEHUNG:
        lostMark = deviceLostMark;
        resultClass = DeviceResultClass::failed;
        break;
    // A code not listed above counts as failed but leaves the mark at 0, so D3DERR_DEVICENOTRESET
    // is logged without marking the device lost.
    default:
        resultClass = DeviceResultClass::failed;
        break;
    }
    currentLogger()->log(String(deviceCallFailedLog) + intToStr(result) + u" (0x" +
                         intToHex(static_cast<uint32_t>(result), 8) + u")");
    return resultClass;
}

} // namespace zt
