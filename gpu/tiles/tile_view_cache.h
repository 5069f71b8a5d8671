#pragma once
// TileViewCache: the tiled views a scene view draws pictures through, one per picture, size
// level and cell and alpha settings, made on first use and handed out again frame after frame.
// The entries live in a small set attached to the picture itself, so they go with the picture;
// one picture can carry the entries of several scene views, each naming its pool.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/threads/sync.h"
#include "gpu/context/render_context.h"
#include "gpu/tiles/tile_pool.h"
#include "gpu/tiles/tiled_image_view.h"
#include "imaging/loading/image_loader.h"

namespace zt {

struct TileViewKey {
    // 0 full size; each further level halves both sides.
    int32_t level = 0;
    // Read only in cell mode.
    int32_t cellColumns = 1;
    int32_t cellRows = 1;
    bool cellMode = false;
    bool premultiplied = false;
};

class CachedTileViewEntry : public RefCountedObject {
public:
    static Ref<CachedTileViewEntry> create(TilePool* pool, Ref<TiledImageView> view, const TileViewKey& key);

    // The view for pool and key: the pool by identity, the cell counts only in cell mode. A view
    // whose pool is gone matches nothing.
    bool matches(const TilePool* pool, const TileViewKey& key) const;
    bool isStale() const { return !view->pool(); }

    // Names the pool only; not owned.
    const TilePool* pool = nullptr;
    Ref<TiledImageView> view;
    TileViewKey key;
    Ref<CachedTileViewEntry> next;

private:
    CachedTileViewEntry() = default;
};

constexpr int32_t tileViewCacheChains = 8;

class CachedTileViewSet : public RefCountedObject {
public:
    static Ref<CachedTileViewSet> create();

    // Under the set's lock: the entry for pool and key in its chain. Entries whose pool went
    // are dropped from every chain on the way.
    TiledImageView* find(const TilePool* pool, const TileViewKey& key);
    // Under the set's lock: the entry that is there by now, else the new one at the front of its
    // chain. Returns the view to use.
    TiledImageView* insert(Ref<CachedTileViewEntry> entry);
    size_t entryCount() const;

protected:
    void teardown() override;

private:
    CachedTileViewSet() = default;
    TiledImageView* search(const TilePool* pool, const TileViewKey& key);
    void dropStale();

    Ref<CriticalSection> lock_ = Ref<CriticalSection>::adopt(new CriticalSection);
    Ref<CachedTileViewEntry> chains_[tileViewCacheChains];
};

// The picture's set (made and attached when create is set and there is none); null for no
// picture or when there is none and create is clear.
CachedTileViewSet* cachedTileViewSetFor(ImageHandle* picture, bool create);

class TileViewCache : public RefCountedObject {
public:
    static Ref<TileViewCache> create(RenderContext* context);

    TilePool* pool() const { return pool_.get(); }
    // The cached view for this cache's pool and key on the picture, made on first use.
    TiledImageView* lookupOrCreate(ImageHandle* picture, const TileViewKey& key);

protected:
    void teardown() override;

private:
    TileViewCache() = default;

    RenderContext* context_ = nullptr;
    Ref<TilePool> pool_;
};

} // namespace zt
