/*
 * Hands out one tiled view per picture, pool and key, building it on the first request. A lookup
 * fetches the set attached to the picture's source and searches it under the set's lock. On a miss
 * it builds a view without that lock, then inserts it, which searches again before linking. The
 * set owns the entries and the entries own their views, so the pointers returned are borrowed.
 */
#include "gpu/tiles/tile_view_cache.h"

#include <utility>

#include "foundation/core/assert.h"
#include "imaging/loading/image_source.h"

namespace zt {

namespace {

// Levels 8 apart share a chain: 1 and 9 both give 1, so a match must still compare the level. A
// negative level would give a negative remainder and, once cast, a huge index.
size_t chainOf(int32_t level) {
    return static_cast<size_t>(level % tileViewCacheChains);
}

} // namespace

Ref<CachedTileViewEntry> CachedTileViewEntry::create(TilePool* pool, Ref<TiledImageView> view, const TileViewKey& key) {
    auto entry = Ref<CachedTileViewEntry>::adopt(new CachedTileViewEntry);
    entry->pool = pool;
    entry->view = std::move(view);
    entry->key = key;
    return entry;
}

// Staleness is tested first because the pool is compared by address only, and a new pool could be
// allocated where a dead one was.
bool CachedTileViewEntry::matches(const TilePool* wanted, const TileViewKey& k) const {
    if (isStale() || pool != wanted || key.level != k.level || key.cellMode != k.cellMode ||
        key.premultiplied != k.premultiplied)
        return false;
    return !k.cellMode || (key.cellColumns == k.cellColumns && key.cellRows == k.cellRows);
}

Ref<CachedTileViewSet> CachedTileViewSet::create() {
    return Ref<CachedTileViewSet>::adopt(new CachedTileViewSet);
}

void CachedTileViewSet::dropStale() {
    for (Ref<CachedTileViewEntry>& head : chains_) {
        // The link is the reference that holds the current entry, so a head and a middle entry are
        // unlinked alike. After a removal it stays put, because the entry that moved up has yet to
        // be tested.
        Ref<CachedTileViewEntry>* link = &head;
        while (*link) {
            if ((*link)->isStale())
                *link = std::move((*link)->next);
            else
                link = &(*link)->next;
        }
    }
}

// The caller must hold the set's lock.
TiledImageView* CachedTileViewSet::search(const TilePool* pool, const TileViewKey& key) {
    for (CachedTileViewEntry* entry = chains_[chainOf(key.level)].get(); entry; entry = entry->next.get())
        if (entry->matches(pool, key)) return entry->view.get();
    return nullptr;
}

TiledImageView* CachedTileViewSet::find(const TilePool* pool, const TileViewKey& key) {
    CriticalSectionGuard guard(*lock_);
    dropStale();
    return search(pool, key);
}

TiledImageView* CachedTileViewSet::insert(Ref<CachedTileViewEntry> entry) {
    // The loser of a race frees its entry, and its view with it, outside the lock.
    Ref<CachedTileViewEntry> loser;
    // Declared after the loser, so it is destroyed first and the lock is released before the
    // losing entry goes.
    CriticalSectionGuard guard(*lock_);
    // Another thread may have added the same key since the caller's find. Searching and linking
    // under one guard keeps a single live entry per pool and key.
    if (TiledImageView* found = search(entry->pool, entry->key)) {
        loser = std::move(entry);
        return found;
    }
    Ref<CachedTileViewEntry>& head = chains_[chainOf(entry->key.level)];
    entry->next = std::move(head);
    head = std::move(entry);
    return head->view.get();
}

size_t CachedTileViewSet::entryCount() const {
    CriticalSectionGuard guard(*lock_);
    size_t count = 0;
    for (const Ref<CachedTileViewEntry>& head : chains_)
        for (const CachedTileViewEntry* entry = head.get(); entry; entry = entry->next.get()) ++count;
    return count;
}

void CachedTileViewSet::teardown() {
    for (Ref<CachedTileViewEntry>& head : chains_) {
        // Unlinked one by one, so that a long chain does not free itself recursively.
        while (head) head = std::move(head->next);
    }
    lock_.reset();
    RefCountedObject::teardown();
}

CachedTileViewSet* cachedTileViewSetFor(ImageHandle* picture, bool create) {
    if (!picture) return nullptr;
    ImageSource* source = picture->source();
    ObjectList* attachments = source->lockAttachments(create);
    CachedTileViewSet* set = nullptr;
    int32_t index = 0;
    if (attachments && attachments->findInstanceOf<CachedTileViewSet>(index)) {
        set = dynamic_cast<CachedTileViewSet*>(attachments->get(index));
    } else if (create) {
        Ref<CachedTileViewSet> made = CachedTileViewSet::create();
        // The local reference ends with this block, so the pointer returned relies on the
        // attachment to keep the set alive.
        source->attach(made.get());
        set = made.get();
    }
    source->unlockAttachments();
    return set;
}

Ref<TileViewCache> TileViewCache::create(RenderContext* context) {
    auto cache = Ref<TileViewCache>::adopt(new TileViewCache);
    cache->context_ = context;
    cache->pool_ = TilePool::create(context);
    return cache;
}

// Entries made for this pool stay on their pictures. Once the pool is gone they are stale, and the
// next find on each picture drops them.
void TileViewCache::teardown() {
    pool_.reset();
    context_ = nullptr;
    RefCountedObject::teardown();
}

TiledImageView* TileViewCache::lookupOrCreate(ImageHandle* picture, const TileViewKey& key) {
    ZT_ASSERT(picture && key.level >= 0, "tile view lookup without picture or with a negative level");
    CachedTileViewSet* set = cachedTileViewSetFor(picture, true);
    if (TiledImageView* found = set->find(pool_.get(), key)) return found;

    PixelFormat* own = picture->info().format;
    // A format is requested just for a reduced level of a picture with alpha under a premultiplied
    // key; level 0 passes null even when the key is premultiplied.
    PixelFormat* format =
        key.level > 0 && key.premultiplied && own && own->hasAlpha() ? bgra32PremultipliedFormat : nullptr;
    RowImage* level = imageAs<RowImage>(picture->source()->level(key.level, format, &RowImage::classInfo));
    Ref<TiledImageView> view = TiledImageView::create(pool_.get());
    // The level picture stays the source's; a level the source cannot give leaves a view that
    // draws nothing.
    if (level)
        view->setSource(level, false, {0, 0, level->width(), level->height()}, key.cellColumns, key.cellRows,
                        key.premultiplied, key.cellMode);
    // A view without a source is cached too, so later lookups return it and do not ask for the
    // level again.
    return set->insert(CachedTileViewEntry::create(pool_.get(), std::move(view), key));
}

} // namespace zt
