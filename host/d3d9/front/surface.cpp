/*
 * Hands the pixels of one store to callers as a locked pointer and tells the backend when to fetch
 * or load them. LockRect checks the request, opens lock_ and returns the pitch and address;
 * UnlockRect needs that open lock and closes it. The store can be exchanged by setStore, so its
 * fields are read here under the device lock, except in describe. Where an owner is set, counting
 * and holding are passed on to it.
 */
#include "host/d3d9/front/surface.h"

#include "host/d3d9/front/device.h"
#include "host/d3d9/front/faults.h"
#include "host/d3d9/front/texture.h"

namespace host::d3d9 {

Surface::Surface(std::shared_ptr<Device> device, std::shared_ptr<PixelStore> store, Object* owner, Texture* texture,
                 UINT level)
    : Counted(std::move(device))
    , store_(std::move(store))
    , owner_(owner)
    , texture_(texture)
    , level_(level) {}

std::string Surface::describe() const {
    return "surface " + std::to_string(serial()) + " " + std::to_string(store_->width) + "x" +
           std::to_string(store_->height) + " format " + std::to_string(store_->format) + " pool " +
           std::to_string(store_->pool) + " count " + std::to_string(count());
}

ULONG Surface::addRef() {
    return owner_ ? owner_->addRef() : Object::addRef();
}

ULONG Surface::release() {
    return owner_ ? owner_->release() : Object::release();
}

std::shared_ptr<Object> Surface::hold() {
    return owner_ ? owner_->hold() : shared_from_this();
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (HRESULT fault = injectedFault("GetDesc")) return fault;
    if (!desc) return D3DERR_INVALIDCALL;
    std::lock_guard guard(device_->lock());
    *desc = {store_->format, D3DRTYPE_SURFACE, store_->usage, store_->pool, D3DMULTISAMPLE_NONE, 0,
             store_->width,  store_->height};
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (!lockedRect) return D3DERR_INVALIDCALL;
    *lockedRect = {};
    // The result has been cleared by now, so a caller that ignores any later failure finds a null
    // pointer.
    if (HRESULT fault = injectedFault("LockRect")) return fault;
    if (flags & ~acceptedLockFlags) return D3DERR_INVALIDCALL;
    std::lock_guard guard(device_->lock());
    // Levels and back buffers in the default pool live in video memory; plain surfaces always lock.
    if (store_->pool == D3DPOOL_DEFAULT && owner_) return D3DERR_INVALIDCALL;
    if (lock_.open) return D3DERR_INVALIDCALL;
    D3DBOX box = wholeBox(*store_);
    if (rect) {
        if (rect->left < 0 || rect->top < 0) return D3DERR_INVALIDCALL;
        box = {static_cast<UINT>(rect->left),
               static_cast<UINT>(rect->top),
               static_cast<UINT>(rect->right),
               static_cast<UINT>(rect->bottom),
               0,
               1};
        // A negative right or bottom has turned into a huge unsigned value in the box, -1 into
        // 4294967295, so the signed originals are tested too.
        if (rect->right < 0 || rect->bottom < 0 || !boxInside(box, store_->width, store_->height, 1))
            return D3DERR_INVALIDCALL;
    }
    // A plain surface may have been drawn into; the newer pixels must reach the bytes before the
    // caller gets a pointer to them.
    if (store_->pool == D3DPOOL_DEFAULT) device_->backend().readBack(*store_);
    // The dirty region is kept in level 0 coordinates, so locks of smaller levels add nothing to
    // it.
    if (texture_ && level_ == 0 && !(flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE))) texture_->dirty().add(box);
    lock_.start(flags, hold());
    lockedRect->Pitch = static_cast<INT>(store_->rowPitch);
    lockedRect->pBits = store_->at(box.Left, box.Top);
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    // Declared before the guard so that it is destroyed after it: if this is the last reference,
    // the object goes once the device lock has been let go.
    std::shared_ptr<Object> held;
    if (HRESULT fault = injectedFault("UnlockRect")) return fault;
    std::lock_guard guard(device_->lock());
    if (!lock_.open) return D3DERR_INVALIDCALL;
    held = lock_.finish(*store_);
    return D3D_OK;
}

void Surface::PreLoad() {
    std::lock_guard guard(device_->lock());
    device_->backend().preload({serial(), D3DRTYPE_SURFACE, {store_.get()}});
}

} // namespace host::d3d9
