/*
 * Gives callers a box of a 3-D texture as a flat picture to write into and brings the result to
 * video memory. A volume outside system memory is not locked itself: lockBox locks its staging
 * volume, unlockBox marks the pair dirty, and updateFromStaging copies before drawing. Each
 * successful lockBox needs an unlockBox for the same level.
 */
#include "gpu/resources/device_volume_texture.h"

#include <utility>

#include "foundation/core/assert.h"
#include "gpu/device/device_manager.h"
#include "gpu/target/render_device.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

void DeviceVolumeTexture::teardown() {
    {
        GlobalMutexGuard guard(deviceResourceMutex);
        if (renderDevice_) std::erase(renderDevice_->textures, this);
    }
    RefCountedObject::free(std::exchange(staging, nullptr));
    if (volume) volume->Release();
    volume = nullptr;
    RefCountedObject::teardown();
}

uint32_t DeviceVolumeTexture::levelCount() {
    return volume ? volume->GetLevelCount() : 0;
}

Ref<RowImage> DeviceVolumeTexture::lockBox(int32_t level, int32_t left, int32_t top, int32_t front, int32_t right,
                                           int32_t bottom, int32_t back) {
    // A staging volume locks itself. Any other makes its staging volume on the first lock and
    // keeps it for later ones until teardown.
    DeviceVolumeTexture* locked = this;
    if (!isStaging()) {
        if (!staging && renderDevice_) staging = renderDevice_->createVolumeTexture(width, height, depth, true);
        if (!staging) return nullptr;
        locked = staging;
    }
    if (!locked->volume) return nullptr;
    // D3DBOX puts front and back last, unlike this method's parameters. Right, bottom and back are
    // exclusive.
    const host::D3DBOX box{static_cast<host::UINT>(left),  static_cast<host::UINT>(top),
                           static_cast<host::UINT>(right), static_cast<host::UINT>(bottom),
                           static_cast<host::UINT>(front), static_cast<host::UINT>(back)};
    host::D3DLOCKED_BOX bits{};
    if (!classify(locked->volume->LockBox(static_cast<host::UINT>(level), &bits, &box, host::D3DLOCK_NOSYSLOCK)))
        return nullptr;
    const int32_t rowsPerSlice = bottom - top;
    const int32_t slices = back - front;
    std::vector<uint8_t*> rows;
    rows.reserve(static_cast<std::size_t>(rowsPerSlice) * static_cast<std::size_t>(slices));
    // One pointer per row, slice after slice. With a row pitch of 64 and a slice pitch of 1024,
    // row 2 of slice 1 starts at byte 1152.
    for (int32_t z = 0; z < slices; ++z)
        for (int32_t y = 0; y < rowsPerSlice; ++y)
            rows.push_back(static_cast<uint8_t*>(bits.pBits) + static_cast<std::ptrdiff_t>(z) * bits.SlicePitch +
                           static_cast<std::ptrdiff_t>(y) * bits.RowPitch);
    // Evenly spaced only when the slices follow each other without a gap.
    const int32_t stride = bits.SlicePitch == bits.RowPitch * rowsPerSlice ? bits.RowPitch : 0;
    // A box of 16 by 16 by 16 becomes a picture 16 wide and 256 high.
    return RowImage::create({right - left, rowsPerSlice * slices}, bgra32Format, std::move(rows), stride);
}

bool DeviceVolumeTexture::unlockBox(int32_t level, Ref<RowImage>& image) {
    ZT_ASSERT(image, "unlock of a volume without a locked picture");
    DeviceVolumeTexture* locked = isStaging() ? this : staging;
    bool unlocked = false;
    if (locked && locked->volume) unlocked = classify(locked->volume->UnlockBox(static_cast<host::UINT>(level)));
    if (locked == staging) dirty = true;
    // The picture's rows point into the locked memory, so the caller's reference is dropped even
    // when unlocking failed.
    image.reset();
    return unlocked;
}

bool DeviceVolumeTexture::updateFromStaging() {
    GlobalMutexGuard guard(deviceResourceMutex);
    // Having nothing to copy, or nothing to copy with, counts as success; false means that
    // UpdateTexture failed.
    if (!dirty || !staging || !renderDevice_ || !renderDevice_->device || !volume) return true;
    dirty = false;
    return classify(renderDevice_->device->UpdateTexture(staging->volume, volume));
}

} // namespace zt
