/*
 * Builds the level chains of 2-D and volume textures and serves locks on them. makeLevels creates
 * one store per level and passes raw pointers to setLevels, which forms the view that the backend,
 * describe and levelCount read; it must succeed before those are used. A 2-D texture leaves
 * locking to its surfaces, while a volume texture keeps a lock per level itself. Writable locks of
 * level 0 grow the dirty region shared through the base class.
 */
#include "host/d3d9/front/texture.h"

#include "host/d3d9/front/device.h"
#include "host/d3d9/front/faults.h"
#include "host/d3d9/front/formats.h"
#include "host/d3d9/front/surface.h"

namespace host::d3d9 {

BaseTexture::BaseTexture(std::shared_ptr<Device> device, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool,
                         D3DFORMAT format)
    : Child(std::move(device))
    , type_(type)
    , usage_(usage)
    , pool_(pool)
    , format_(format) {}

std::string BaseTexture::describe() const {
    // Reads the first level, so it needs a texture whose makeLevels has succeeded.
    const PixelStore& top = *view_.levels.front();
    std::string size = std::to_string(top.width) + "x" + std::to_string(top.height);
    if (type_ == D3DRTYPE_VOLUMETEXTURE) size += "x" + std::to_string(top.depth);
    return (type_ == D3DRTYPE_VOLUMETEXTURE ? "volume texture " : "texture ") + std::to_string(serial()) + " " + size +
           " levels " + std::to_string(view_.levels.size()) + " format " + std::to_string(format_) + " pool " +
           std::to_string(pool_) + " count " + std::to_string(count());
}

// The view does not own the stores: the derived class keeps them, in its surfaces or in stores_,
// for as long as the view is used. At least one level is needed, as the dirty box comes from the
// first.
void BaseTexture::setLevels(std::vector<PixelStore*> levels) {
    view_ = {serial(), type_, std::move(levels)};
    if (pool_ == D3DPOOL_SYSTEMMEM) dirty_.add(wholeBox(*view_.levels.front()));
}

void BaseTexture::preloadLevels() {
    std::lock_guard guard(device_->lock());
    device_->backend().preload(view_);
}

Texture::Texture(std::shared_ptr<Device> device, DWORD usage, D3DPOOL pool, D3DFORMAT format)
    : Counted(std::move(device), D3DRTYPE_TEXTURE, usage, pool, format) {}

// On a false return the levels made so far stay in surfaces_ and the view stays unset, so the
// texture is only fit to be dropped.
bool Texture::makeLevels(UINT width, UINT height, UINT levels) {
    std::vector<PixelStore*> stores;
    for (UINT i = 0; i < levels; ++i) {
        std::shared_ptr<PixelStore> store =
            makePixelStore(format(), usage(), pool(), levelSide(width, i), levelSide(height, i));
        if (!store) return false;
        // The raw pointer is taken before the store is moved into its surface, which leaves the
        // local one null.
        stores.push_back(store.get());
        // The texture is both owner and texture of the surface: the first sends its counting here,
        // the second lets LockRect mark the dirty region.
        surfaces_.push_back(std::make_shared<Surface>(device_, std::move(store), this, this, i));
    }
    setLevels(std::move(stores));
    return true;
}

DWORD Texture::GetLevelCount() {
    return levelCount();
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // No device lock is taken: the list of surfaces does not change once makeLevels is done.
    if (HRESULT fault = injectedFault("GetSurfaceLevel")) return fault;
    if (level >= surfaces_.size()) return D3DERR_INVALIDCALL;
    surfaces_[level]->AddRef();
    *surface = surfaces_[level].get();
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (level >= surfaces_.size()) {
        // A level out of range reaches no surface, so the result is cleared here as
        // Surface::LockRect would clear it.
        if (lockedRect) *lockedRect = {};
        return D3DERR_INVALIDCALL;
    }
    return surfaces_[level]->LockRect(lockedRect, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
    return level < surfaces_.size() ? surfaces_[level]->UnlockRect() : D3DERR_INVALIDCALL;
}

void Texture::PreLoad() {
    preloadLevels();
}

// Reads the state of the surfaces' locks, so the caller holds the device lock.
bool Texture::anyLevelLocked() const {
    for (const auto& surface : surfaces_)
        if (surface->locked()) return true;
    return false;
}

VolumeTexture::VolumeTexture(std::shared_ptr<Device> device, D3DPOOL pool, D3DFORMAT format)
    : Counted(std::move(device), D3DRTYPE_VOLUMETEXTURE, 0, pool, format) {}

bool VolumeTexture::makeLevels(UINT width, UINT height, UINT depth, UINT levels) {
    std::vector<PixelStore*> stores;
    for (UINT i = 0; i < levels; ++i) {
        std::unique_ptr<PixelStore> store =
            makePixelStore(format(), 0, pool(), levelSide(width, i), levelSide(height, i), levelSide(depth, i));
        if (!store) return false;
        stores.push_back(store.get());
        stores_.push_back(std::move(store));
    }
    // One lock per level, closed at first; LockBox and UnlockBox index this list after checking
    // the level against stores_.
    locks_.resize(levels);
    setLevels(std::move(stores));
    return true;
}

DWORD VolumeTexture::GetLevelCount() {
    return levelCount();
}

HRESULT VolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* lockedVolume, const D3DBOX* box, DWORD flags) {
    if (!lockedVolume) return D3DERR_INVALIDCALL;
    *lockedVolume = {};
    if (HRESULT fault = injectedFault("LockBox")) return fault;
    // The bitwise and binds tighter than the logical or: any flag outside the accepted set fails,
    // and so does a level past the end.
    if (flags & ~acceptedLockFlags || level >= stores_.size()) return D3DERR_INVALIDCALL;
    std::lock_guard guard(device_->lock());
    PixelStore& store = *stores_[level];
    if (pool() == D3DPOOL_DEFAULT || locks_[level].open) return D3DERR_INVALIDCALL;
    D3DBOX locked = box ? *box : wholeBox(store);
    if (!boxInside(locked, store.width, store.height, store.depth)) return D3DERR_INVALIDCALL;
    // Reached after the last check, so a refused lock leaves the dirty region as it was. Read-only
    // locks and those that ask for no dirty update add nothing.
    if (level == 0 && !(flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE))) dirty().add(locked);
    locks_[level].start(flags, hold());
    lockedVolume->RowPitch = static_cast<INT>(store.rowPitch);
    lockedVolume->SlicePitch = static_cast<INT>(store.slicePitch);
    // The pointer addresses the box's first texel, while both pitches are those of the whole
    // level; the caller steps rows and slices by them even in a small box.
    lockedVolume->pBits = store.at(locked.Left, locked.Top, locked.Front);
    return D3D_OK;
}

HRESULT VolumeTexture::UnlockBox(UINT level) {
    // Outlives the guard below, so a last reference held by the lock is dropped after the device
    // lock is released.
    std::shared_ptr<Object> held;
    if (HRESULT fault = injectedFault("UnlockBox")) return fault;
    if (level >= stores_.size()) return D3DERR_INVALIDCALL;
    std::lock_guard guard(device_->lock());
    if (!locks_[level].open) return D3DERR_INVALIDCALL;
    held = locks_[level].finish(*stores_[level]);
    return D3D_OK;
}

void VolumeTexture::PreLoad() {
    preloadLevels();
}

bool VolumeTexture::anyLevelLocked() const {
    for (const LevelLock& lock : locks_)
        if (lock.open) return true;
    return false;
}

} // namespace host::d3d9
