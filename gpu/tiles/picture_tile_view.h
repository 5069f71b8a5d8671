#pragma once
// The tiled views of a loaded picture: a TileViewSet kept in the picture source's attachments
// (so it dies with the picture) holds at most one PictureTileView per tile pool, each showing the
// picture's full-size level.
#include <cstdint>
#include <vector>

#include "foundation/core/ref.h"
#include "gpu/tiles/tiled_image_view.h"
#include "imaging/loading/image_loader.h"

namespace zt {

class TileViewSet;

class PictureTileView : public TiledImageView {
public:
    // A view on pool registered in set, showing the picture's full-size level (nothing when the
    // picture has none to give).
    static PictureTileView* create(TileViewSet* set, TilePool* pool, ImageHandle* picture);

    // Null once the set is gone or has dropped the view.
    TileViewSet* set() const { return set_; }

private:
    friend class TileViewSet;
    explicit PictureTileView(TilePool* pool)
        : TiledImageView(pool) {}

    TileViewSet* set_ = nullptr;
    size_t setIndex_ = 0;
};

class TileViewSet : public RefCountedObject {
public:
    static Ref<TileViewSet> create();

    size_t count() const { return views_.size(); }
    PictureTileView* at(size_t index) const { return views_[index].get(); }
    // The first view on pool; views whose pool is gone are dropped on the way.
    PictureTileView* findForPool(TilePool* pool);

protected:
    void teardown() override;

private:
    friend class PictureTileView;
    TileViewSet() = default;
    void add(Ref<PictureTileView> view);
    void removeAt(size_t index);

    std::vector<Ref<PictureTileView>> views_;
};

// The set attached to the picture's source, attached now when there is none.
TileViewSet* tileViewSetFor(ImageHandle* picture);
// The set's view on pool, made when there is none.
PictureTileView* tileViewFor(TileViewSet* set, TilePool* pool, ImageHandle* picture);
PictureTileView* findTileViewForPool(TileViewSet* set, TilePool* pool);
// The full-size level as tiles read it: premultiplied 32-bit pixels when the picture has alpha,
// else 24-bit ones. Null when the source cannot give it.
RowImage* levelPictureForTiles(ImageHandle* picture);

} // namespace zt
