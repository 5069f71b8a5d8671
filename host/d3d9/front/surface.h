#pragma once
// Surfaces: a level of a texture, a back buffer of a swap chain, or an offscreen plain surface of
// its own. A level or back buffer counts with its owner, and holding it keeps the owner alive.
#include <memory>

#include "host/d3d9/front/budget.h"
#include "host/d3d9/front/child.h"
#include "host/d3d9/front/locking.h"

namespace host::d3d9 {

class Texture;

class Surface : public Counted<IDirect3DSurface9, Child> {
public:
    // Owner null for a plain surface, which counts itself; texture set for a texture's level.
    Surface(std::shared_ptr<Device> device, std::shared_ptr<PixelStore> store, Object* owner, Texture* texture,
            UINT level);
    std::string describe() const override;

    ULONG addRef() override;
    ULONG release() override;
    std::shared_ptr<Object> hold() override;

    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    void PreLoad() override;

    // Under the device lock.
    PixelStore& store() { return *store_; }
    const std::shared_ptr<PixelStore>& sharedStore() const { return store_; }
    void setStore(std::shared_ptr<PixelStore> store) { store_ = std::move(store); }
    bool locked() const { return lock_.open; }
    bool isRenderTarget() const { return store_->usage & D3DUSAGE_RENDERTARGET; }
    bool isPlain() const { return !owner_; }
    bool isTextureLevel() const { return texture_ != nullptr; }
    // Video memory of a plain surface in the default pool.
    VideoMemory& memory() { return memory_; }

private:
    std::shared_ptr<PixelStore> store_;
    Object* const owner_;
    Texture* const texture_;
    const UINT level_;
    LevelLock lock_;
    VideoMemory memory_;
};

} // namespace host::d3d9
