#pragma once
// Pictures on the GPU go through tiles: textures of a few power-of-two sizes that each hold a part
// of a picture plus a one-pixel border of its neighbouring pixels (repeated at the picture's
// edges), so that filtered sampling never bleeds across a seam. A TilePool belongs to one render
// context and keeps the tiles of every size class for reuse: a returned tile keeps its device
// texture, so pictures shown one after another reuse video memory.
#include <array>
#include <cstdint>
#include <vector>

#include "foundation/core/ref.h"
#include "gpu/context/gpu_texture.h"
#include "gpu/context/render_context.h"
#include "imaging/pictures/image.h"
#include "imaging/pictures/row_image.h"

namespace zt {

class TiledImageView;
class TilePool;
class TileSizeClass;

class Tile : public GpuTexture {
public:
    // A free tile of the class's size on the pool owner's context.
    static Ref<Tile> create(TileSizeClass* sizeClass);

    // Null once the class is gone; the tile is then freed when its user gives it back.
    TileSizeClass* sizeClass() const { return sizeClass_; }

    // Fills the used part from the user's source image at origin and repeats the edges of what
    // lies inside it into the rest. Asks the paint-yield hook before and after the copy; a fill
    // stopped by it or by the image's progress callback leaves needsFill set.
    void drawContents(RowImage* image) override;
    // Refills a tile marked needsFill, and brings the device texture up to date (then sleeps a
    // millisecond through the frame clock) once per fill.
    void syncDeviceTexture() override;
    // Marks the contents not uploaded, so that the next deviceTexture fills them again.
    void invalidateContents() { uploaded_ = false; }
    // Marks them uploaded, so that a deviceTexture call only makes the device texture.
    void markUploaded() { uploaded_ = true; }

    // The user and the image it fills from (borrowed: the user returns its tiles before it
    // changes or frees its source); null while the tile is free.
    TiledImageView* view = nullptr;
    Image* source = nullptr;
    // The point of the source that lands on texture pixel (0, 0): one up and left of the area
    // the tile covers.
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t usedWidth = 0;
    int32_t usedHeight = 0;
    bool needsFill = true;
    bool drawnSinceFill = false;

protected:
    void teardown() override;

private:
    friend class TileSizeClass;
    explicit Tile(TileSizeClass* sizeClass);

    TileSizeClass* sizeClass_ = nullptr;
};

// Gives a tile back to its class, marked for filling, or frees it when the class is gone.
void releaseTile(Ref<Tile>& tile);

class TileSizeClass : public RefCountedObject {
public:
    static Ref<TileSizeClass> create(TilePool* pool, int32_t width, int32_t height);

    TilePool* pool() const { return pool_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    size_t freeCount() const { return freeTiles_.size(); }
    size_t tileCount() const { return allTiles_.size(); }

    // The last returned tile, else a new one; null when none can be made.
    Ref<Tile> giveTile();
    void takeBack(Ref<Tile> tile);

protected:
    void teardown() override;

private:
    friend class Tile;
    TileSizeClass() = default;

    TilePool* pool_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<Ref<Tile>> freeTiles_;
    // Every tile made by the class, free or in use; not owned.
    std::vector<Tile*> allTiles_;
};

constexpr int32_t tileSizeClassSlots = 16;

class TilePool : public RefCountedObject {
public:
    // The nine size classes, from 512 x 512 down to 64 x 64; their order breaks acquireTile's ties.
    static Ref<TilePool> create(RenderContext* owner);

    RenderContext* owner() const { return owner_.get(); }
    TileSizeClass* sizeClass(int32_t slot) const { return sizeClasses_[static_cast<size_t>(slot)].get(); }
    void addSizeClass(int32_t width, int32_t height);
    void removeSizeClass(int32_t slot);
    size_t viewCount() const { return views_.size(); }

protected:
    void teardown() override;

private:
    friend class TiledImageView;
    TilePool() = default;

    // The views made on the pool, each at its own index; they lose their pool when it goes.
    std::vector<TiledImageView*> views_;

    Ref<RenderContext> owner_;
    std::array<Ref<TileSizeClass>, tileSizeClassSlots> sizeClasses_;
    int32_t sizeClassCount_ = 0;
};

// A tile for width x height pixels (the two border pixels included): of the classes that cover
// the most of it, the one that wastes the least texture, the earlier on a tie. Its used size is
// the wanted size cut to the class's. Null when nothing is covered.
Ref<Tile> acquireTile(TilePool* pool, int32_t width, int32_t height);

// Fills the image outside valid with the nearest pixel inside it: the rows of valid sideways
// first, then whole rows up and down. Reports progress before each row; false when told to stop.
bool replicateTileEdges(RowImage* image, const Rect& valid);

} // namespace zt
