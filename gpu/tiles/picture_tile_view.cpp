/*
 * Finds or makes the tiled view of a picture for a given tile pool. A caller gets the picture's
 * set from tileViewSetFor and passes it to tileViewFor, which searches the set and creates a view
 * only when the search fails. The set owns its views and hands out plain pointers, while each view
 * remembers its set and its slot there. Views whose pool has gone are removed during searches, not
 * at the moment the pool goes.
 */
#include "gpu/tiles/picture_tile_view.h"

#include <utility>

#include "foundation/core/assert.h"
#include "imaging/loading/image_source.h"

namespace zt {

PictureTileView* PictureTileView::create(TileViewSet* set, TilePool* pool, ImageHandle* picture) {
    ZT_ASSERT(set && picture, "picture tile view without set or picture");
    ZT_ASSERT(pool, "tiled picture view without tile pool");
    auto view = Ref<PictureTileView>::adopt(new PictureTileView(pool));
    // The plain pointer is taken before the reference moves into the set, which from then on keeps
    // the view alive. Without a level picture the view is still registered and returned, just
    // without a source.
    PictureTileView* made = view.get();
    set->add(std::move(view));
    if (RowImage* level = levelPictureForTiles(picture))
        made->setSource(level, false, {0, 0, level->width(), level->height()}, 1, 1, level->format()->premultiplied(),
                        false);
    return made;
}

Ref<TileViewSet> TileViewSet::create() {
    return Ref<TileViewSet>::adopt(new TileViewSet);
}

void TileViewSet::add(Ref<PictureTileView> view) {
    view->set_ = this;
    view->setIndex_ = views_.size();
    views_.push_back(std::move(view));
}

void TileViewSet::removeAt(size_t index) {
    ZT_ASSERT(index < views_.size() && views_[index]->setIndex_ == index, "picture tile view missing from its set");
    // The view is held in a local until the function returns, so it can be freed only after the
    // list is consistent again. The last view fills the gap and gets the new index: removing slot
    // 0 of three puts the view from slot 2 there. Order in the set is therefore not stable.
    Ref<PictureTileView> removed = std::move(views_[index]);
    removed->set_ = nullptr;
    if (index + 1 < views_.size()) {
        views_[index] = std::move(views_.back());
        views_[index]->setIndex_ = index;
    }
    views_.pop_back();
}

PictureTileView* TileViewSet::findForPool(TilePool* pool) {
    for (size_t i = 0; i < views_.size();) {
        PictureTileView* view = views_[i].get();
        if (!view->pool()) {
            // Its pool is gone: the slot takes the last view, looked at next.
            removeAt(i);
            continue;
        }
        if (view->pool() == pool) return view;
        ++i;
    }
    return nullptr;
}

void TileViewSet::teardown() {
    // A view may outlive the set if someone else holds a reference, so its back pointer is cleared
    // before the list lets go.
    for (const Ref<PictureTileView>& view : views_) view->set_ = nullptr;
    views_.clear();
    RefCountedObject::teardown();
}

TileViewSet* tileViewSetFor(ImageHandle* picture) {
    ImageSource* source = picture->source();
    // The attachments stay locked from the search to the attach, so that looking for a set and
    // adding one form a single step. The local reference to a new set ends with its block; after
    // that the returned pointer relies on the attachment.
    ObjectList* attachments = source->lockAttachments(true);
    int32_t index = 0;
    TileViewSet* set = nullptr;
    if (attachments->findInstanceOf<TileViewSet>(index)) {
        set = dynamic_cast<TileViewSet*>(attachments->get(index));
    } else {
        Ref<TileViewSet> made = TileViewSet::create();
        source->attach(made.get());
        set = made.get();
    }
    source->unlockAttachments();
    return set;
}

PictureTileView* findTileViewForPool(TileViewSet* set, TilePool* pool) {
    return set->findForPool(pool);
}

PictureTileView* tileViewFor(TileViewSet* set, TilePool* pool, ImageHandle* picture) {
    if (PictureTileView* view = findTileViewForPool(set, pool)) return view;
    return PictureTileView::create(set, pool, picture);
}

RowImage* levelPictureForTiles(ImageHandle* picture) {
    PixelFormat* format = picture->info().format;
    // A picture with no known format is treated as one without alpha.
    PixelFormat* wanted = format && format->hasAlpha() ? bgra32PremultipliedFormat : bgr24Format;
    return imageAs<RowImage>(picture->source()->level(0, wanted, &RowImage::classInfo));
}

} // namespace zt
