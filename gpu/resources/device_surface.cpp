/*
 * Gives access to the pixels of a Direct3D surface by locking or copying them. A level of a
 * video-memory texture is not locked itself: lockRect locks the same level of the owner's staging
 * texture, and unlockRect marks the owner dirty so that its update copies the pixels up. Other
 * surfaces are locked directly. A picture from lockRect has to go back through unlockRect, which
 * ends the Direct3D lock.
 */
#include "gpu/resources/device_surface.h"

#include <utility>

#include "foundation/core/assert.h"
#include "gpu/resources/device_texture.h"
#include "gpu/resources/surface_formats.h"
#include "gpu/target/render_device.h"

namespace zt {

DeviceSurface::DeviceSurface(RenderDevice* device, DeviceTexture* owner, int32_t level,
                             host::IDirect3DSurface9* surface)
    : level_(level)
    , surface_(surface)
    , texture_(owner) {
    renderDevice_ = device;
}

void DeviceSurface::teardown() {
    if (surface_) surface_->Release();
    surface_ = nullptr;
    RefCountedObject::teardown();
}

// Surfaces without an owning texture and levels of a staging texture are locked directly.
bool DeviceSurface::throughStaging() const {
    return texture_ && !texture_->isStaging();
}

ImageSize DeviceSurface::size() {
    host::D3DSURFACE_DESC desc{};
    if (!surface_ || !classify(surface_->GetDesc(&desc))) return {0, 0};
    return {static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
}

PixelFormat* DeviceSurface::pixelFormat() {
    host::D3DSURFACE_DESC desc{};
    if (!surface_ || !classify(surface_->GetDesc(&desc))) return nullptr;
    return pixelFormatOfSurfaceFormat(desc.Format);
}

Ref<BorrowedRowImage> DeviceSurface::lockDirect(host::IDirect3DSurface9* surface, const Rect& rect, bool readOnly) {
    const host::RECT area{rect.left, rect.top, rect.right, rect.bottom};
    host::DWORD flags = host::D3DLOCK_NOSYSLOCK;
    // The no-dirty flag keeps a read from adding to the dirty region by which UpdateTexture picks
    // what to copy.
    if (readOnly) flags |= host::D3DLOCK_READONLY | host::D3DLOCK_NO_DIRTY_UPDATE;
    host::D3DLOCKED_RECT locked{};
    if (!classify(surface->LockRect(&locked, &area, flags))) return nullptr;
    host::D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    std::vector<uint8_t*> rows(static_cast<std::size_t>(rect.height()));
    // Direct3D points pBits at the rectangle's top left pixel, so row n starts n pitches further
    // on: with a pitch of 256, row 3 starts at byte 768.
    for (std::size_t n = 0; n < rows.size(); ++n)
        rows[n] = static_cast<uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(n) * locked.Pitch;
    ZT_ASSERT(rows.size() < 2 || rows[1] - rows[0] == locked.Pitch, "locked rows are not a pitch apart");
    // The picture keeps this surface, and with it the lock's memory, alive.
    return BorrowedRowImage::create({rect.width(), rect.height()}, pixelFormatOfSurfaceFormat(desc.Format),
                                    std::move(rows), locked.Pitch, this, true);
}

Ref<BorrowedRowImage> DeviceSurface::lockRect(const Rect& rect, bool readOnly) {
    if (!surface_) return nullptr;
    if (!throughStaging()) return lockDirect(surface_, rect, readOnly);
    DeviceTexture* owner = texture_;
    // The staging texture is borrowed on the first lock and stays with the owner, so later locks
    // before the next update reach the same pixels, whichever level they ask for.
    if (!owner->staging) {
        RenderDevice* device = owner->renderDevice();
        if (!device) return nullptr;
        owner->staging = device->acquireStagingTexture(owner->kind, owner->width, owner->height, owner->mipmapped);
        if (!owner->staging) return nullptr;
    }
    DeviceSurface* stagingLevel = owner->staging->surfaceLevel(level_);
    if (!stagingLevel || !stagingLevel->surface()) return nullptr;
    // The lock runs on the staging level, but its result is classified into this surface's pair,
    // where the caller looks.
    return lockDirect(stagingLevel->surface(), rect, readOnly);
}

bool DeviceSurface::unlockRect(Ref<BorrowedRowImage>& image) {
    ZT_ASSERT(surface_, "unlock of a surface without Direct3D surface");
    ZT_ASSERT(image, "unlock without a locked picture");
    bool unlocked;
    if (!throughStaging()) {
        unlocked = classify(surface_->UnlockRect());
    } else {
        ZT_ASSERT(texture_->staging, "unlock of a video-memory level without staging texture");
        DeviceSurface* stagingLevel = texture_->staging->surfaceLevel(level_);
        unlocked = stagingLevel && classify(stagingLevel->surface()->UnlockRect());
        // Set after a read-only lock too. Without the mark, update returns early and the staging
        // texture stays with the owner.
        texture_->dirty = true;
    }
    // The caller's reference is dropped even when the unlock failed, so the picture cannot be
    // handed in twice.
    image.reset();
    return unlocked;
}

bool DeviceSurface::copyToImage(RowImage* destination) {
    const ImageSize extent = size();
    // A missing surface or a failed description comes back as 0 by 0, so this one test covers
    // both.
    if (extent.width <= 0 || extent.height <= 0) return false;
    Ref<BorrowedRowImage> pixels = lockRect({0, 0, extent.width, extent.height}, true);
    if (!pixels) return false;
    destination->copyFrom({0, 0, extent.width, extent.height}, pixels.get(), 0, 0, copyPlain);
    return unlockRect(pixels);
}

bool RenderTargetSurface::copyToImage(RowImage* destination) {
    RenderDevice* device = renderDevice();
    DeviceSurface* copy = nullptr;
    if (!device || !device->readBackSurface(this, copy)) return false;
    const bool copied = copy->copyToImage(destination);
    // The read-back copy belongs to this call and is freed whether or not its pixels could be
    // copied.
    copy->free();
    return copied;
}

} // namespace zt
