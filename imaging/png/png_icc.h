#pragma once
// The scan that pulls an embedded ICC profile out of a PNG stream.
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"

namespace zt {

// The inflated profile of the first iCCP chunk, read from the stream's position on; empty
// when there is none or it cannot be read. Never raises for bad data; leaves the position
// wherever the scan stopped.
Bytes extractPngIccProfile(Stream& stream);

} // namespace zt
