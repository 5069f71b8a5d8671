#pragma once
// The pixels of a texture level as the texture holds them, read through its staging texture.
#include <cstdint>
#include <vector>

#include "gpu/context/gpu_texture.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"

namespace zt::test {

// Rows downward, row 0 the top of the level.
inline std::vector<uint32_t> levelPixels(GpuTexture* texture, int32_t level) {
    DeviceSurface* surface = texture->currentDeviceTexture()->surfaceLevel(level);
    const ImageSize size = surface->size();
    Ref<BorrowedRowImage> image = surface->lockRect({0, 0, size.width, size.height}, true);
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < size.height; ++y)
        pixels.insert(pixels.end(), image->row32(y), image->row32(y) + size.width);
    surface->unlockRect(image);
    return pixels;
}

} // namespace zt::test
