#pragma once
// Textures: 2-D textures made of surfaces, and volume textures. Both keep the dirty region that
// UpdateTexture copies from a system-memory texture.
#include <memory>
#include <vector>

#include "host/d3d9/front/budget.h"
#include "host/d3d9/front/child.h"
#include "host/d3d9/front/dirty_region.h"
#include "host/d3d9/front/locking.h"

namespace host::d3d9 {

class Surface;

// What UpdateTexture, SetTexture and drawing see of either kind. Under the device lock.
class BaseTexture : public Child {
public:
    BaseTexture(std::shared_ptr<Device> device, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool, D3DFORMAT format);

    D3DRESOURCETYPE type() const { return type_; }
    DWORD usage() const { return usage_; }
    D3DPOOL pool() const { return pool_; }
    D3DFORMAT format() const { return format_; }
    UINT levelCount() const { return static_cast<UINT>(view_.levels.size()); }
    PixelStore& level(UINT level) { return *view_.levels[level]; }
    const TextureView& view() const { return view_; }
    DirtyRegion& dirty() { return dirty_; }
    virtual bool anyLevelLocked() const = 0;
    VideoMemory& memory() { return memory_; }
    std::string describe() const override;

protected:
    // The levels' stores, largest first; a new system-memory texture is dirty whole.
    void setLevels(std::vector<PixelStore*> levels);
    void preloadLevels();

private:
    const D3DRESOURCETYPE type_;
    const DWORD usage_;
    const D3DPOOL pool_;
    const D3DFORMAT format_;
    TextureView view_;
    DirtyRegion dirty_;
    VideoMemory memory_;
};

class Texture : public Counted<IDirect3DTexture9, BaseTexture> {
public:
    Texture(std::shared_ptr<Device> device, DWORD usage, D3DPOOL pool, D3DFORMAT format);
    // Makes the levels' surfaces; false when their memory cannot be had.
    bool makeLevels(UINT width, UINT height, UINT levels);

    DWORD GetLevelCount() override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    void PreLoad() override;
    bool anyLevelLocked() const override;

private:
    std::vector<std::shared_ptr<Surface>> surfaces_;
};

class VolumeTexture : public Counted<IDirect3DVolumeTexture9, BaseTexture> {
public:
    VolumeTexture(std::shared_ptr<Device> device, D3DPOOL pool, D3DFORMAT format);
    bool makeLevels(UINT width, UINT height, UINT depth, UINT levels);

    DWORD GetLevelCount() override;
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* lockedVolume, const D3DBOX* box, DWORD flags) override;
    HRESULT UnlockBox(UINT level) override;
    void PreLoad() override;
    bool anyLevelLocked() const override;

private:
    std::vector<std::unique_ptr<PixelStore>> stores_;
    std::vector<LevelLock> locks_;
};

} // namespace host::d3d9
