#pragma once
// DeviceVolumeTexture: a 3-D texture of 32-bit pixels for colour lookup tables, written through
// a staging volume in system memory when it lives in video memory.
#include <cstdint>

#include "foundation/core/ref.h"
#include "gpu/resources/device_object.h"
#include "host/d3d9/interfaces.h"
#include "imaging/pictures/row_image.h"

namespace zt {

class DeviceVolumeTexture : public DeviceObject {
public:
    uint32_t levelCount();
    // The box as one picture, its slices stacked from top to bottom; null when the lock failed.
    Ref<RowImage> lockBox(int32_t level, int32_t left, int32_t top, int32_t front, int32_t right, int32_t bottom,
                          int32_t back);
    bool unlockBox(int32_t level, Ref<RowImage>& image);
    // Copies a dirty staging volume into the volume; before it is drawn.
    bool updateFromStaging();

    bool isStaging() const { return pool == host::D3DPOOL_SYSTEMMEM; }

    host::IDirect3DVolumeTexture9* volume = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    host::D3DPOOL pool = host::D3DPOOL_DEFAULT;
    // Owned.
    DeviceVolumeTexture* staging = nullptr;
    bool dirty = false;

protected:
    friend class RenderDevice;
    void teardown() override;
};

} // namespace zt
