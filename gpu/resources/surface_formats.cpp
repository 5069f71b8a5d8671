/*
 * Maps a Direct3D surface format to the picture format that reads its locked pixels.
 */
#include "gpu/resources/surface_formats.h"

#include <string>

#include "foundation/core/assert.h"
#include "gpu/gpu_constants.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

PixelFormat* pixelFormatOfSurfaceFormat(host::D3DFORMAT format) {
    switch (format) {
    // Both have the same 32-bit layout; in X8R8G8B8 the top byte is merely unused.
    case host::D3DFMT_A8R8G8B8:
    case host::D3DFMT_X8R8G8B8:
        return bgra32Format;
    case host::D3DFMT_R5G6B5:
        return rgb565Format;
    case host::D3DFMT_X1R5G5B5:
    case host::D3DFMT_A1R5G5B5:
        return findPixelFormat(String(surface15BitFormatName));
    // Both hold one byte per pixel, so alpha is handled as grey.
    case host::D3DFMT_A8:
    case host::D3DFMT_L8:
        return grey8Format;
    case host::D3DFMT_A16B16G16R16:
        return rgba64Format;
    default:
        ZT_ASSERT(false, "no picture format for surface format " + std::to_string(format));
        return nullptr;
    }
}

} // namespace zt
