/*
 * Checks a cache that finds or makes the tiled view of a picture for a key of level, cell counts,
 * cell mode and premultiplied flag. The entries sit in a set belonging to the picture, while the
 * tiles come from the cache's own pool, so a match needs both the key and the pool to agree.
 * Several caches can therefore share one picture's set. The later tests free picture, cache and
 * context in different orders, to show which links are cut.
 */
#include "gpu/tiles/tile_view_cache.h"

#include <gtest/gtest.h>

#include "imaging/loading/bitmap_image_source.h"
#include "tests/gpu/context/context_fixture.h"

namespace zt {
namespace {

class Caches : public test::Context {
protected:
    void SetUp() override {
        Context::SetUp();
        context->setWindow(window({0, 0, 64, 48}));
        ASSERT_TRUE(context->isReady());
        cache = TileViewCache::create(context.get());
    }
    void TearDown() override {
        // The cache owns a pool made from the context, so it goes before the context does.
        cache.reset();
        Context::TearDown();
    }
    static Ref<ImageHandle> pictureOf(int32_t width, int32_t height, PixelFormat* format) {
        Ref<WrappedImage> image = createWrappedBitmap(width, height, format);
        return makeHandleFromImage(image.get(), true, u"picture");
    }
    static TileViewKey key(int32_t level, int32_t columns, bool cellMode, bool premultiplied = false) {
        // Rows are fixed at 1, so only the column count tells two cell keys apart in these tests.
        return {level, columns, 1, cellMode, premultiplied};
    }

    Ref<TileViewCache> cache;
};

TEST_F(Caches, CellCountsCountOnlyInCellMode) {
    Ref<ImageHandle> picture = pictureOf(64, 32, bgra32Format);
    TiledImageView* plain = cache->lookupOrCreate(picture.get(), key(0, 2, false));
    // Outside cell mode a column count of 4 matches the entry made with 2, which avoids a second
    // set of tiles for the same pixels.
    EXPECT_EQ(cache->lookupOrCreate(picture.get(), key(0, 4, false)), plain);
    TiledImageView* two = cache->lookupOrCreate(picture.get(), key(0, 2, true));
    TiledImageView* four = cache->lookupOrCreate(picture.get(), key(0, 4, true));
    EXPECT_NE(two, plain);
    EXPECT_NE(two, four);
    EXPECT_EQ(cache->lookupOrCreate(picture.get(), key(0, 2, true)), two);
    // In cell mode the view reads a padded picture, with one border pixel on either side of both
    // columns: 64 + 4 = 68.
    EXPECT_EQ(two->source()->width(), 64 + 2 * 2);
    EXPECT_NE(cache->lookupOrCreate(picture.get(), key(0, 2, false, true)), plain);
    // The entries are the plain view, the two cell views and the premultiplied one; the repeated
    // lookups added none.
    EXPECT_EQ(cachedTileViewSetFor(picture.get(), false)->entryCount(), 4u);
}

TEST_F(Caches, TwoSceneViewsGetTwoViewsOnOnePicturesSet) {
    Ref<ImageHandle> picture = pictureOf(64, 32, bgra32Format);
    Ref<TileViewCache> other = TileViewCache::create(context.get());
    // With false as its second argument the call only looks, so it gives null until a lookup has
    // made the set.
    EXPECT_EQ(cachedTileViewSetFor(picture.get(), false), nullptr);
    TiledImageView* mine = cache->lookupOrCreate(picture.get(), key(0, 1, false));
    TiledImageView* theirs = other->lookupOrCreate(picture.get(), key(0, 1, false));
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine->pool(), cache->pool());
    EXPECT_EQ(theirs->pool(), other->pool());
    CachedTileViewSet* set = cachedTileViewSetFor(picture.get(), false);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->entryCount(), 2u);
    EXPECT_EQ(cachedTileViewSetFor(nullptr, true), nullptr);

    // The other scene view goes: its entry is never matched and the next lookup drops it.
    other.reset();
    // The picture's set still owns this view, so the pointer is good until the next lookup; only
    // its pool is null.
    EXPECT_EQ(theirs->pool(), nullptr);
    Ref<TileViewCache> later = TileViewCache::create(context.get());
    TiledImageView* fresh = later->lookupOrCreate(picture.get(), key(0, 1, false));
    EXPECT_EQ(fresh->pool(), later->pool());
    // The dead entry went and the fresh one came, so the count stays at 2.
    EXPECT_EQ(set->entryCount(), 2u);
}

TEST_F(Caches, LevelsOfOneChainAreToldApartByTheirKeys) {
    Ref<ImageHandle> picture = pictureOf(4096, 2048, bgr24Format);
    TiledImageView* three = cache->lookupOrCreate(picture.get(), key(3, 1, false));
    TiledImageView* eleven = cache->lookupOrCreate(picture.get(), key(11, 1, false));
    EXPECT_NE(three, eleven);
    // Each level halves the width: 4096 / 8 = 512 at level 3 and 4096 / 2048 = 2 at level 11.
    EXPECT_EQ(three->source()->width(), 512);
    EXPECT_EQ(eleven->source()->width(), 2);
    EXPECT_EQ(cache->lookupOrCreate(picture.get(), key(3, 1, false)), three);
    EXPECT_EQ(cache->lookupOrCreate(picture.get(), key(11, 1, false)), eleven);
}

TEST_F(Caches, OnlyReducedLevelsOfPicturesWithAlphaAreReadPremultiplied) {
    // Level 0 is read in the picture's own format even when the key says premultiplied, and a
    // format without alpha is never converted. The view's flag follows the key in all four cases,
    // so it does not tell the format of the pixels read.
    const struct {
        PixelFormat* format;
        int32_t level;
        bool premultiplied;
        PixelFormat* read;
    } cases[] = {
        {bgra32Format, 0, true, bgra32Format},
        {bgra32Format, 1, true, bgra32PremultipliedFormat},
        {bgra32Format, 1, false, bgra32Format},
        {bgr24Format, 1, true, bgr24Format},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.premultiplied);
        Ref<ImageHandle> picture = pictureOf(64, 32, c.format);
        TiledImageView* view = cache->lookupOrCreate(picture.get(), key(c.level, 1, false, c.premultiplied));
        EXPECT_EQ(view->source()->format(), c.read);
        EXPECT_EQ(view->premultiplied(), c.premultiplied);
    }
}

TEST_F(Caches, FreeingAPictureFreesItsEntriesAndViews) {
    Ref<ImageHandle> picture = pictureOf(64, 32, bgra32Format);
    cache->lookupOrCreate(picture.get(), key(0, 1, false))->prepareTiles();
    cache->lookupOrCreate(picture.get(), key(1, 1, false))->prepareTiles();
    EXPECT_EQ(cache->pool()->viewCount(), 2u);
    picture.reset();
    // The views leave the pool as soon as the last reference to the picture goes, without another
    // lookup.
    EXPECT_EQ(cache->pool()->viewCount(), 0u);
}

TEST_F(Caches, APoolFreedBeforeItsPicturesLeavesTheirViewsHarmless) {
    Ref<ImageHandle> picture = pictureOf(64, 32, bgra32Format);
    TiledImageView* view = cache->lookupOrCreate(picture.get(), key(0, 1, false));
    view->prepareTiles();
    cache.reset();
    EXPECT_EQ(view->pool(), nullptr);
    // The picture goes last, so its set frees a view that has prepared tiles but neither pool nor
    // context any more.
    context.reset();
    picture.reset();
}

} // namespace
} // namespace zt
