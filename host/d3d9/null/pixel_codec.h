#pragma once
// Pixels of the formats this layer stores, read and written as 16 bits per channel, so that clears
// and stretches between formats need one conversion each way.
#include <cstdint>

#include "host/d3d9/types.h"

namespace host::d3d9 {

struct Channels {
    uint16_t a = 0;
    uint16_t r = 0;
    uint16_t g = 0;
    uint16_t b = 0;
    bool operator==(const Channels&) const = default;
};

Channels channelsOf(D3DCOLOR color);
// X8R8G8B8, R5G6B5 and L8 read as opaque.
Channels readPixel(D3DFORMAT format, const uint8_t* pixel);
// L8 takes the luminance of red, green and blue; X8R8G8B8 keeps the alpha byte it is given.
void writePixel(D3DFORMAT format, const Channels& channels, uint8_t* pixel);

} // namespace host::d3d9
