#pragma once
// What became of one Direct3D call, in the four classes the renderer acts on. Every object that
// calls Direct3D keeps the last class beside a lost mark, which a lost or hung device sets to 2.
#include <cstdint>

#include "host/winsys/types.h"

namespace zt {

enum class DeviceResultClass : uint8_t {
    ok = 0,
    rejected = 1,
    outOfVideoMemory = 2,
    failed = 3,
};

// The lost mark a lost or hung device leaves.
constexpr uint8_t deviceLostMark = 2;

// Sets the lost mark to 0, or to deviceLostMark for a lost or hung device, and answers the
// result's class; every class but ok writes one log line with the code in decimal and in hex.
DeviceResultClass classifyDeviceResult(host::HRESULT result, uint8_t& lostMark);

} // namespace zt
