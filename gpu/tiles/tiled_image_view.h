#pragma once
// TiledImageView: one picture (or a cell-padded view of it) shown through tiles of a TilePool. It
// lays the tiles over the picture once per source, keeps their settings in step with its own and
// draws them with an affine basis, optional soft edges where the drawn rectangle ends, opacity
// and tint. It has no zoom of its own: the basis says where each source pixel lands.
#include <cstdint>
#include <vector>

#include "drawing/color/color.h"
#include "drawing/geometry/affine_basis.h"
#include "drawing/geometry/rectangles.h"
#include "drawing/geometry/vectors.h"
#include "foundation/core/ref.h"
#include "foundation/threads/sync.h"
#include "gpu/tiles/tile_pool.h"
#include "imaging/pictures/row_image.h"

namespace zt {

class TiledImageView : public RefCountedObject {
public:
    // Registers the view with the pool, which must be set.
    static Ref<TiledImageView> create(TilePool* pool);

    // Shows sourceRect of picture (inside it and not empty), or in cell mode the whole picture
    // padded cell by cell; the picture is freed with the view when ownsSource. Gives back every
    // tile: they are laid out again on the next draw or refresh.
    void setSource(RowImage* picture, bool ownsSource, const Rect& sourceRect, int32_t cellColumns, int32_t cellRows,
                   bool premultiplied, bool cellMode);
    // Lays the tiles out when there are none, pushes the view's settings to them and fills
    // those marked needsFill.
    void prepareTiles();
    // As prepareTiles, then brings every tile's device texture up to date.
    void refreshTiles();
    void drawAffine(Vec2 origin, Vec2 anchor, const Vec3& eye, Vec2 axisX, Vec2 axisY);
    // Draws rect, in source-image pixels, with anchor landing on the basis origin.
    void draw(const AffineBasis3& basis, Vec2 anchor, const Vec3& eye, const RectF& rect);

    // Null once the pool is gone; the view then keeps its tiles until it goes itself.
    TilePool* pool() const { return pool_; }
    const std::vector<Ref<Tile>>& tiles() const { return tiles_; }
    Image* source() const { return source_.get(); }
    const Rect& sourceRect() const { return sourceRect_; }
    bool premultiplied() const { return premultiplied_; }

    // 0 draws nothing.
    int32_t opacity = 255;
    bool pointSampling = false;
    bool mipmapped = false;
    float lodBias = 0;
    // Soft edges where the drawn rectangle ends inside a tile; never with point sampling.
    bool feathered = false;
    // With tint the vertex colour is the tint with the opacity as alpha, drawn with vertex alpha.
    bool tinted = false;
    uint8_t tintBlue = 0;
    uint8_t tintGreen = 0;
    uint8_t tintRed = 0;
    // The caller's; the view does not read it.
    int32_t tileValue = 0;

protected:
    explicit TiledImageView(TilePool* pool);
    void teardown() override;

private:
    friend class TilePool;
    void buildTiles();
    void layoutTiles(int32_t x, int32_t y, int32_t w, int32_t h);
    void returnTiles();
    void pushSettings(Tile* tile) const;
    Color vertexColour() const;
    void drawPlainTile(Tile* tile, const AffineBasis3& basis, Vec2 tileAnchor, const RectF& part);
    void drawFeatheredTile(Tile* tile, const AffineBasis3& basis, Vec2 tileAnchor, const Vec3& eye, const RectF& part,
                           uint8_t edges);

    TilePool* pool_ = nullptr;
    size_t poolIndex_ = 0;
    std::vector<Ref<Tile>> tiles_;
    bool premultiplied_ = false;
    bool ownsSource_ = false;
    Rect sourceRect_;
    Ref<Image> source_;
    Ref<CriticalSection> lock_;
};

} // namespace zt
