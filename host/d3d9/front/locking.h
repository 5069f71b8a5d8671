#pragma once
// The open lock of one level of pixels or of a buffer. The lock holds the object that owns the
// memory, so the memory stays valid until the unlock even when every reference went meanwhile.
#include <memory>

#include "host/d3d9/backend.h"
#include "host/d3d9/front/object.h"

namespace host::d3d9 {

constexpr DWORD acceptedLockFlags = D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE;

struct LevelLock {
    bool open = false;
    bool writes = false;
    std::shared_ptr<Object> hold;

    void start(DWORD flags, std::shared_ptr<Object> owner) {
        open = true;
        writes = !(flags & D3DLOCK_READONLY);
        hold = std::move(owner);
    }
    // Ends the lock, raising the store's version after writes; the hold goes to the caller, who
    // lets go of it after leaving the device lock.
    std::shared_ptr<Object> finish(Store& store) {
        if (writes) ++store.version;
        open = false;
        return std::move(hold);
    }
};

// Whether a box lies inside a level and holds something.
bool boxInside(const D3DBOX& box, UINT width, UINT height, UINT depth);
D3DBOX wholeBox(const PixelStore& store);

} // namespace host::d3d9
