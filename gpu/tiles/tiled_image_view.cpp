/*
 * Covers a source image with pool tiles and draws the part of each tile that a requested rectangle
 * touches. Setting a source gives back the old tiles; the next prepare or refresh lays new ones,
 * and drawing always prepares first. Each tile carries a one-pixel border around the area it
 * covers, so tile pixel 1 is the first covered pixel and the layout, clipping and sampling all
 * count from there. Preparing and refreshing call the tile builder with the lock already held, so
 * the lock must allow the same thread to enter it again.
 */
#include "gpu/tiles/tiled_image_view.h"

#include <algorithm>
#include <string>
#include <utility>

#include "foundation/core/assert.h"
#include "gpu/context/feathered_quad_layout.h"
#include "gpu/context/vertex_batch.h"
#include "gpu/tiles/cell_padded_image.h"

namespace zt {

namespace {

// Adding 127 rounds to nearest: 3 at opacity 128 gives (384 + 127) / 255 = 2, where plain division
// would give 1. Opacity must be 0 to 255 for the result to fit a byte; 255 returns the value
// unchanged.
uint8_t scaledChannel(uint8_t value, int32_t opacity) {
    return static_cast<uint8_t>((value * opacity + 127) / 255);
}

} // namespace

TiledImageView::TiledImageView(TilePool* pool)
    : pool_(pool)
    , lock_(Ref<CriticalSection>::adopt(new CriticalSection)) {
    ZT_ASSERT(pool, "tiled picture view without tile pool");
    // Taken before the push, so it is the slot this view is about to fill; teardown finds the view
    // by it without a search.
    poolIndex_ = pool->views_.size();
    pool->views_.push_back(this);
}

Ref<TiledImageView> TiledImageView::create(TilePool* pool) {
    ZT_ASSERT(pool, "tiled picture view without tile pool");
    return Ref<TiledImageView>::adopt(new TiledImageView(pool));
}

void TiledImageView::teardown() {
    returnTiles();
    source_.reset();
    if (TilePool* owner = std::exchange(pool_, nullptr)) {
        std::vector<TiledImageView*>& views = owner->views_;
        ZT_ASSERT(poolIndex_ < views.size() && views[poolIndex_] == this, "tiled picture view missing from its pool");
        // The last view fills the gap, so removal takes constant time but changes the order.
        // Removing B from A, B, C, D puts D in slot 1, and D's stored index must follow or its own
        // teardown would look in slot 3. When this view is itself the last, the move changes
        // nothing.
        views[poolIndex_] = views.back();
        views[poolIndex_]->poolIndex_ = poolIndex_;
        views.pop_back();
    }
    lock_.reset();
    RefCountedObject::teardown();
}

void TiledImageView::returnTiles() {
    for (Ref<Tile>& tile : tiles_) releaseTile(tile);
    tiles_.clear();
}

void TiledImageView::setSource(RowImage* picture, bool ownsSource, const Rect& sourceRect, int32_t cellColumns,
                               int32_t cellRows, bool premultiplied, bool cellMode) {
    ZT_ASSERT(picture, "tiled picture view source without picture");
    ZT_ASSERT(!sourceRect.isEmpty(), "tiled picture view of an empty rectangle");
    ZT_ASSERT(sourceRect.left >= 0 && sourceRect.top >= 0 && sourceRect.right <= picture->width() &&
                  sourceRect.bottom <= picture->height(),
              "tiled picture view rectangle outside its picture");
    CriticalSectionGuard guard(*lock_);
    source_.reset();
    // The tile builder does nothing while tiles remain, so keeping the old ones would leave the
    // new source without a layout.
    returnTiles();
    ownsSource_ = ownsSource;
    sourceRect_ = sourceRect;
    premultiplied_ = premultiplied;
    // The counts come from document settings: a grid finer than the picture's pixels is cut to
    // cells of one pixel.
    if (cellMode)
        source_ = CellPaddedImage::create(picture, std::clamp(cellColumns, 1, picture->width()),
                                          std::clamp(cellRows, 1, picture->height()), ownsSource);
    else
        source_ = ImageRegion::create(sourceRect, picture, ownsSource);
}

// Fills the area in strips. Each pass puts a tile at the left, recurses for what is left of that
// strip to its right, then moves down by the tile's covered height. If tiles used at most 256
// pixels a side, each would cover 254: an area of 600 x 300 gets tiles at x = 0, 254 and 508 in a
// strip 254 high, then a second strip 46 high. A tile must use more than 2 pixels of height, or
// the loop would not advance.
void TiledImageView::layoutTiles(int32_t x, int32_t y, int32_t w, int32_t h) {
    while (h > 0 && pool_) {
        Ref<Tile> tile = acquireTile(pool_, w + 2, h + 2);
        ZT_ASSERT(tile, "no tile for a tiled picture view");
        tile->setMipmapped(mipmapped);
        tile->setPremultipliedAlpha(premultiplied_);
        tile->view = this;
        // A bare pointer: the view's own reference is what keeps the source alive for its tiles.
        tile->source = source_.get();
        tile->originX = x - 1;
        tile->originY = y - 1;
        // Read before the tile is moved into the list, after which the local reference no longer
        // holds it.
        const int32_t coveredWidth = tile->usedWidth - 2, coveredHeight = tile->usedHeight - 2;
        tiles_.push_back(std::move(tile));
        if (coveredWidth < w) layoutTiles(x + coveredWidth, y, w - coveredWidth, coveredHeight);
        y += coveredHeight;
        h -= coveredHeight;
    }
}

void TiledImageView::buildTiles() {
    CriticalSectionGuard guard(*lock_);
    if (!tiles_.empty() || !source_) return;
    layoutTiles(0, 0, source_->width(), source_->height());
    // Device memory for every tile is taken up front; the contents are filled on use.
    for (const Ref<Tile>& tile : tiles_) {
        tile->markUploaded();
        tile->deviceTexture();
        tile->invalidateContents();
    }
}

// The settings are public fields that callers change directly, with nothing to signal it, so they
// are copied to the tiles on every prepare.
void TiledImageView::pushSettings(Tile* tile) const {
    tile->setMipmapped(mipmapped);
    tile->lodBias = lodBias;
    tile->setPremultipliedAlpha(premultiplied_);
}

void TiledImageView::prepareTiles() {
    CriticalSectionGuard guard(*lock_);
    if (tiles_.empty()) buildTiles();
    for (const Ref<Tile>& tile : tiles_) {
        pushSettings(tile.get());
        if (tile->needsFill) {
            tile->invalidateContents();
            tile->deviceTexture();
        }
    }
}

void TiledImageView::refreshTiles() {
    CriticalSectionGuard guard(*lock_);
    if (tiles_.empty()) buildTiles();
    for (const Ref<Tile>& tile : tiles_) {
        tile->setMipmapped(mipmapped);
        tile->setPremultipliedAlpha(premultiplied_);
        tile->syncDeviceTexture();
    }
}

void TiledImageView::drawAffine(Vec2 origin, Vec2 anchor, const Vec3& eye, Vec2 axisX, Vec2 axisY) {
    AffineBasis3 basis;
    // The third axis is the cross product of the other two, so it stands perpendicular to the
    // picture plane: axes (2, 0) and (0, 3) give a z of 6.
    initAffineBasis3(basis, {origin.x, origin.y, 0}, {axisX.x, axisX.y, 0}, {axisY.x, axisY.y, 0},
                     {0, 0, axisX.x * axisY.y - axisX.y * axisY.x});
    draw(basis, anchor, eye,
         makeRectF(static_cast<float>(sourceRect_.left), static_cast<float>(sourceRect_.top),
                   static_cast<float>(sourceRect_.right), static_cast<float>(sourceRect_.bottom)));
}

// At opacity 128 a red tint of 200 becomes 100 when premultiplied and stays 200 otherwise; alpha
// is 128 in both cases.
Color TiledImageView::vertexColour() const {
    const uint8_t o = static_cast<uint8_t>(std::clamp(opacity, 0, 255));
    // The premultiplied blend adds the texture's colour unscaled: the vertex colour scales it by
    // the opacity too, or faded pictures with alpha would come out too bright.
    if (premultiplied_) {
        if (tinted)
            return makeColor(scaledChannel(tintRed, o), scaledChannel(tintGreen, o), scaledChannel(tintBlue, o), o);
        return makeColor(o, o, o, o);
    }
    if (tinted) return makeColor(tintRed, tintGreen, tintBlue, o);
    return makeColor(255, 255, 255, o);
}

void TiledImageView::draw(const AffineBasis3& basis, Vec2 anchor, const Vec3& eye, const RectF& rect) {
    // Leaving before the tiles are prepared means that an invisible view takes none from the pool.
    if (opacity <= 0) return;
    prepareTiles();
    for (const Ref<Tile>& held : tiles_) {
        Tile* tile = held.get();
        tile->opacity = static_cast<uint8_t>(std::min(opacity, 255));
        const float ox = static_cast<float>(tile->originX), oy = static_cast<float>(tile->originY);
        const RectF local = makeRectF(rect.left - ox, rect.top - oy, rect.right - ox, rect.bottom - oy);
        const float uw = static_cast<float>(tile->usedWidth - 1), uh = static_cast<float>(tile->usedHeight - 1);
        // Cuts the rectangle to the tile's covered pixels, leaving the border out so that
        // neighbours meet without overlap. With 256 pixels used, tiles with origins -1 and 253
        // both draw 1 to 255, which is source 0 to 254 and 254 to 508.
        const RectF part = makeRectF(std::max(local.left, 1.0f), std::max(local.top, 1.0f), std::min(local.right, uw),
                                     std::min(local.bottom, uh));
        // Written as a negation so that NaN coordinates are skipped along with empty parts.
        if (!(part.left < part.right && part.top < part.bottom)) continue;
        uint8_t edges = 0;
        if (feathered && !pointSampling) {
            // A side is softened just where the rectangle itself ends within this tile. Where it
            // runs on into a neighbour the side stays hard, or the seams between tiles would show.
            if (local.left >= 1) edges |= featherLeft;
            if (local.top >= 1) edges |= featherTop;
            if (local.right <= uw) edges |= featherRight;
            if (local.bottom <= uh) edges |= featherBottom;
        }
        // Moving the anchor into tile pixels lets every tile use the same basis.
        const Vec2 tileAnchor{anchor.x - ox, anchor.y - oy};
        if (edges)
            drawFeatheredTile(tile, basis, tileAnchor, eye, part, edges);
        else
            drawPlainTile(tile, basis, tileAnchor, part);
    }
}

void TiledImageView::drawPlainTile(Tile* tile, const AffineBasis3& basis, Vec2 tileAnchor, const RectF& part) {
    RenderContext* owner = tile->context();
    if (tile->opacity == 0 || !tile->view || !owner || !owner->batch()) return;
    VertexBatch* batch = owner->batch();
    GpuTexture* const one[] = {tile};
    batch->begin(one, 1);
    auto corner = [&](float x, float y) { return basis3PointAt(basis, {x - tileAnchor.x, y - tileAnchor.y, 0}); };
    const Vec3 a = corner(part.left, part.bottom), b = corner(part.left, part.top), c = corner(part.right, part.bottom),
               d = corner(part.right, part.top);
    // Texture coordinates are in tile pixels, so they are the same numbers as the corners of the
    // part.
    const Vec2 ua{part.left, part.bottom}, ub{part.left, part.top}, uc{part.right, part.bottom},
        ud{part.right, part.top};
    const Color colour = vertexColour();
    batch->vertexAlpha = tinted;
    tile->nearestSampling = pointSampling;
    // The two triangles share the diagonal from top left to bottom right and wind the same way.
    batch->addTriangle(a, b, c, {&ua, 1}, {&ub, 1}, {&uc, 1}, colour, colour, colour, 1);
    batch->addTriangle(c, b, d, {&uc, 1}, {&ub, 1}, {&ud, 1}, colour, colour, colour, 1);
    batch->flush();
    // The batch belongs to the context and is shared, so the flag is cleared for later users, and
    // only after the flush has drawn with it.
    batch->vertexAlpha = false;
    tile->drawnSinceFill = true;
}

void TiledImageView::drawFeatheredTile(Tile* tile, const AffineBasis3& basis, Vec2 tileAnchor, const Vec3& eye,
                                       const RectF& part, uint8_t edges) {
    RenderContext* owner = tile->context();
    if (tile->opacity == 0 || !tile->view || !owner) return;
    const Color colour = vertexColour();
    FeatheredQuadLayout layout;
    // The edge mask that the layout returns, not the one requested, goes on to the draw call.
    const uint8_t laid = owner->layoutFeatheredQuad(layout, basis, tileAnchor, eye, part, edges);
    // Samples stay one pixel inside the tile, where its border holds real neighbours.
    const float uw = static_cast<float>(tile->usedWidth - 1), uh = static_cast<float>(tile->usedHeight - 1);
    for (Vec2& uv : layout.coordinates) {
        uv.x = std::clamp(uv.x, 1.0f, uw);
        uv.y = std::clamp(uv.y, 1.0f, uh);
    }
    tile->nearestSampling = pointSampling;
    GpuTexture* const one[] = {tile};
    owner->drawFeatheredQuad(one, 1, layout, colour, colour, colour, colour, laid);
    tile->drawnSinceFill = true;
}

} // namespace zt
