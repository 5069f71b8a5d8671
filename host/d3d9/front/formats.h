#pragma once
// Sizes of what the front keeps: pixels per format, pitches, mip chains, vertex formats and the
// vertices a primitive count takes.
#include <memory>
#include <vector>

#include "host/d3d9/backend.h"

namespace host::d3d9 {

// One kind of resource an adapter takes: its type, usage and format.
struct FormatSupport {
    D3DRESOURCETYPE type;
    DWORD usage;
    D3DFORMAT format;
};

// What this layer offers on an adapter that takes everything: textures and surfaces of every format
// of this layer, render targets of the 32- and 64-bit ones, A8R8G8B8 volumes.
const std::vector<FormatSupport>& offeredFormats();
bool offersFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);

// Bytes per pixel of the formats that textures and surfaces may have here; 0 for any other.
UINT bytesPerPixel(D3DFORMAT format);
UINT levelSide(UINT side, UINT level);
// The number of levels of a full mip chain down to 1 x 1 (x 1).
UINT fullChainLevels(UINT width, UINT height, UINT depth = 1);
// Bytes of a level with rows aligned as locks give them; 0 beyond what a 32-bit pitch can hold.
uint64_t pixelBytes(D3DFORMAT format, UINT width, UINT height, UINT depth = 1);
// A zero-filled store of one level; null when its bytes cannot be had.
std::unique_ptr<PixelStore> makePixelStore(D3DFORMAT format, DWORD usage, D3DPOOL pool, UINT width, UINT height,
                                           UINT depth = 1);

// Bytes per vertex of a vertex format (position, then normal, diffuse, specular, texture
// coordinate pairs); 0 for bits outside that set or without a position.
UINT fvfStride(DWORD fvf);
// Vertices a draw of count primitives reads; 0 for an unknown type or no primitives.
UINT verticesOf(D3DPRIMITIVETYPE type, UINT count);

} // namespace host::d3d9
