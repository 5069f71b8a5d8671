/*
 * Lends out reusable textures for parts of pictures and fills them. acquireTile chooses a size
 * class, which hands over a free tile or makes one; the user then sets the tile's source and
 * origin, and syncDeviceTexture brings its contents to the device. releaseTile sends the tile
 * back, marked for a new fill. Pool, classes, tiles and views point at each other without owning
 * in one direction, so each teardown clears the pointers that lead back to the object going away.
 */
#include "gpu/tiles/tile_pool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/core/assert.h"
#include "gpu/context/frame_limiter.h"
#include "gpu/gpu_constants.h"
#include "gpu/resources/device_texture.h"
#include "gpu/tiles/tiled_image_view.h"
#include "gui/services/paint_yield.h"

namespace zt {

Tile::Tile(TileSizeClass* sizeClass)
    : GpuTexture(sizeClass ? sizeClass->pool()->owner() : nullptr)
    , sizeClass_(sizeClass) {}

Ref<Tile> Tile::create(TileSizeClass* sizeClass) {
    ZT_ASSERT(sizeClass, "tile without size class");
    auto tile = Ref<Tile>::adopt(new Tile(sizeClass));
    tile->setKind(textureKindPlain);
    tile->setSize({sizeClass->width(), sizeClass->height()});
    return joined(std::move(tile));
}

void Tile::teardown() {
    // The class lists its tiles by plain pointer, so a dying tile has to take itself off that
    // list. Once the class has gone, sizeClass_ is null and there is nothing to do.
    if (TileSizeClass* owner = std::exchange(sizeClass_, nullptr)) std::erase(owner->allTiles_, this);
    GpuTexture::teardown();
}

void Tile::drawContents(RowImage* image) {
    ZT_ASSERT(image->bytesPerPixel() == 4,
              "tile filled into a picture of " + std::to_string(image->bytesPerPixel()) + " bytes per pixel");
    if (!askPaintYieldHook(this)) return;
    if (source) image->copyFrom({0, 0, usedWidth, usedHeight}, source, originX, originY, copyPlain);
    if (!askPaintYieldHook(this)) return;
    if (source) {
        // The clipped rectangle is the part of the texture that really received source pixels. A
        // tile at the picture's top left has origin (-1, -1), so its valid area starts at (1, 1),
        // and row 0 and column 0 are made by repeating the edge.
        int32_t x = 0, y = 0, w = usedWidth, h = usedHeight, sx = originX, sy = originY;
        if (clipCopyRects(x, y, w, h, sx, sy, image->size(), source->size()) &&
            !replicateTileEdges(image, {x, y, x + w, y + h}))
            return;
    }
    // Reached only when no step was stopped. Clearing drawnSinceFill makes the next
    // syncDeviceTexture bring the new contents to the device.
    needsFill = false;
    drawnSinceFill = false;
}

void Tile::syncDeviceTexture() {
    // deviceTexture is called before needsFill is read because that call can itself fill the tile
    // and clear the flag. If the flag is still set, the contents are marked stale and a second
    // call fills them.
    if (deviceTexture() && needsFill) {
        invalidateContents();
        deviceTexture();
    }
    if (!drawnSinceFill) {
        GpuTexture::syncDeviceTexture();
        // A refresh of many tiles leaves the device and other work room between them. Decoder
        // threads that run meanwhile never evict a tile (render_context.h): only this thread does.
        frameClock().sleep(tileRefreshSleepMs);
        drawnSinceFill = true;
        askPaintYieldHook(this);
    }
}

void releaseTile(Ref<Tile>& tile) {
    if (!tile) return;
    // Moving the reference out empties the caller's variable at once. If the class has gone, the
    // local holds this reference until the function ends and then drops it.
    Ref<Tile> given = std::move(tile);
    given->view = nullptr;
    given->source = nullptr;
    if (TileSizeClass* owner = given->sizeClass()) owner->takeBack(std::move(given));
}

Ref<TileSizeClass> TileSizeClass::create(TilePool* pool, int32_t width, int32_t height) {
    ZT_ASSERT(pool, "tile size class without pool");
    auto made = Ref<TileSizeClass>::adopt(new TileSizeClass);
    made->pool_ = pool;
    made->width_ = width;
    made->height_ = height;
    return made;
}

Ref<Tile> TileSizeClass::giveTile() {
    if (!freeTiles_.empty()) {
        // The most recently returned tile goes out first. Its old pixels are still there, which is
        // why takeBack marks it for filling.
        Ref<Tile> tile = std::move(freeTiles_.back());
        freeTiles_.pop_back();
        return tile;
    }
    Ref<Tile> tile = Tile::create(this);
    if (tile) allTiles_.push_back(tile.get());
    return tile;
}

void TileSizeClass::takeBack(Ref<Tile> tile) {
    tile->needsFill = true;
    tile->drawnSinceFill = false;
    freeTiles_.push_back(std::move(tile));
}

void TileSizeClass::teardown() {
    // Tiles in use outlive their class and are freed when their users give them back.
    for (Tile* tile : allTiles_) tile->sizeClass_ = nullptr;
    allTiles_.clear();
    // Free tiles go only after every sizeClass_ has been cleared; otherwise each one's teardown
    // would search allTiles_ for itself.
    freeTiles_.clear();
    RefCountedObject::teardown();
}

Ref<TilePool> TilePool::create(RenderContext* owner) {
    ZT_ASSERT(owner, "tile pool without render context");
    auto pool = Ref<TilePool>::adopt(new TilePool);
    pool->owner_ = Ref<RenderContext>::share(owner);
    for (const auto& size : tileSizeClassSizes) pool->addSizeClass(size[0], size[1]);
    return pool;
}

void TilePool::addSizeClass(int32_t width, int32_t height) {
    ZT_ASSERT(sizeClassCount_ < tileSizeClassSlots, "tile pool with more than 16 size classes");
    // The count only grows: a slot emptied by removeSizeClass stays empty and is skipped by
    // acquireTile.
    sizeClasses_[static_cast<size_t>(sizeClassCount_++)] = TileSizeClass::create(this, width, height);
}

void TilePool::removeSizeClass(int32_t slot) {
    sizeClasses_[static_cast<size_t>(slot)].reset();
}

void TilePool::teardown() {
    for (TiledImageView* view : views_) view->pool_ = nullptr;
    views_.clear();
    // The classes are dropped before owner_, so the pool still holds its render context while
    // their free tiles go.
    for (Ref<TileSizeClass>& sizeClass : sizeClasses_) sizeClass.reset();
    owner_.reset();
    RefCountedObject::teardown();
}

Ref<Tile> acquireTile(TilePool* pool, int32_t width, int32_t height) {
    for (;;) {
        int32_t chosen = -1;
        int64_t bestCovered = 0, bestWaste = 0;
        for (int32_t slot = 0; slot < tileSizeClassSlots; ++slot) {
            TileSizeClass* sizeClass = pool->sizeClass(slot);
            if (!sizeClass) continue;
            // Coverage decides first and waste only breaks ties. For 60 x 40, classes of 512 x 512
            // and 64 x 64 both cover 2400 pixels but waste 259744 and 1696, so the small one wins.
            // For 300 x 40 the small one covers only 2560 of 12000 and loses.
            int64_t covered = int64_t(std::min(width, sizeClass->width())) * std::min(height, sizeClass->height());
            int64_t waste = int64_t(sizeClass->width()) * sizeClass->height() - covered;
            if (covered > bestCovered || (covered == bestCovered && chosen >= 0 && waste < bestWaste)) {
                chosen = slot;
                bestCovered = covered;
                bestWaste = waste;
            }
        }
        // The sizes are tested on their own because two negative ones multiply to a positive
        // coverage and would still choose a class.
        if (chosen < 0 || width <= 0 || height <= 0) return {};
        TileSizeClass* sizeClass = pool->sizeClass(chosen);
        if (Ref<Tile> tile = sizeClass->giveTile()) {
            tile->usedWidth = std::min(width, sizeClass->width());
            tile->usedHeight = std::min(height, sizeClass->height());
            return tile;
        }
        // A class that cannot give a tile is dropped for good and the choice is made again among
        // the rest. Each round empties one slot, so the loop ends.
        pool->removeSizeClass(chosen);
    }
}

bool replicateTileEdges(RowImage* image, const Rect& valid) {
    // valid must be a non-empty area inside the image, since its outermost pixels are read as the
    // source, and the image must have 32-bit pixels.
    const int32_t width = image->width(), height = image->height();
    const double step = 1.0 / height;
    double fraction = 0;
    auto nextRow = [&] {
        bool go = image->reportProgress(fraction);
        fraction += step;
        return go;
    };
    if (valid.left > 0)
        for (int32_t y = valid.top; y < valid.bottom; ++y) {
            if (!nextRow()) return false;
            uint32_t* row = image->row32(y);
            std::fill_n(row, valid.left, row[valid.left]);
        }
    if (valid.right < width)
        for (int32_t y = valid.top; y < valid.bottom; ++y) {
            if (!nextRow()) return false;
            uint32_t* row = image->row32(y);
            std::fill(row + valid.right, row + width, row[valid.right - 1]);
        }
    // Whole rows can be copied now because the sideways pass has completed the first and last
    // valid rows, so the corners come along. In a 64 x 64 tile with valid rows 1 to 29, row 0
    // copies row 1 and rows 30 to 63 copy row 29.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < valid.top; ++y) {
        if (!nextRow()) return false;
        std::memcpy(image->row32(y), image->row32(valid.top), rowBytes);
    }
    for (int32_t y = valid.bottom; y < height; ++y) {
        if (!nextRow()) return false;
        std::memcpy(image->row32(y), image->row32(valid.bottom - 1), rowBytes);
    }
    return true;
}

} // namespace zt
