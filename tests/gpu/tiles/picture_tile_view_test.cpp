/*
 * Checks how a picture holds on to its tile views: it carries one set, and the set has one view
 * for each pool that asked. Asking again with the same pool returns the same view. Either side may
 * go first: a freed picture takes its views out of the pools, and a freed pool leaves a dead entry
 * that a later search of the set removes.
 */
#include "gpu/tiles/picture_tile_view.h"

#include <gtest/gtest.h>

#include "imaging/loading/bitmap_image_source.h"
#include "tests/gpu/context/context_fixture.h"

namespace zt {
namespace {

class PictureViews : public test::Context {
protected:
    void SetUp() override {
        Context::SetUp();
        context->setWindow(window({0, 0, 64, 48}));
        ASSERT_TRUE(context->isReady());
        pool = TilePool::create(context.get());
    }
    // The pool was made from the context, so it is let go while the context still exists.
    void TearDown() override {
        pool.reset();
        Context::TearDown();
    }
    static Ref<ImageHandle> pictureOf(int32_t width, int32_t height, PixelFormat* format) {
        Ref<WrappedImage> image = createWrappedBitmap(width, height, format);
        return makeHandleFromImage(image.get(), true, u"picture");
    }

    Ref<TilePool> pool;
};

TEST_F(PictureViews, ThePictureKeepsOneSetWithOneViewPerPool) {
    Ref<ImageHandle> picture = pictureOf(100, 50, bgra32Format);
    TileViewSet* set = tileViewSetFor(picture.get());
    EXPECT_EQ(tileViewSetFor(picture.get()), set);
    PictureTileView* view = tileViewFor(set, pool.get(), picture.get());
    EXPECT_EQ(tileViewFor(set, pool.get(), picture.get()), view);
    EXPECT_EQ(view->set(), set);
    EXPECT_EQ(view->sourceRect().right, 100);
    EXPECT_EQ(view->sourceRect().bottom, 50);
    // A 32-bit picture with alpha gives a premultiplied view; the 24-bit one in the next test does
    // not.
    EXPECT_TRUE(view->premultiplied());

    Ref<TilePool> other = TilePool::create(context.get());
    PictureTileView* second = tileViewFor(set, other.get(), picture.get());
    EXPECT_NE(second, view);
    EXPECT_EQ(set->count(), 2u);
    EXPECT_EQ(findTileViewForPool(set, other.get()), second);

    // Freeing the picture frees its set and views, which leave their pools' lists.
    picture.reset();
    EXPECT_EQ(pool->viewCount(), 0u);
    EXPECT_EQ(other->viewCount(), 0u);
}

TEST_F(PictureViews, AViewWhosePoolWentIsDroppedAndMadeAgain) {
    Ref<ImageHandle> picture = pictureOf(100, 50, bgr24Format);
    TileViewSet* set = tileViewSetFor(picture.get());
    Ref<TilePool> first = TilePool::create(context.get());
    PictureTileView* stale = tileViewFor(set, first.get(), picture.get());
    stale->prepareTiles();
    EXPECT_FALSE(stale->premultiplied());
    first.reset();
    // Freeing the pool does not shorten the set. The entry goes only when the set is next
    // searched, even for a different pool, so the stale pointer must not be used after that
    // search.
    EXPECT_EQ(set->count(), 1u);
    EXPECT_EQ(findTileViewForPool(set, pool.get()), nullptr);
    EXPECT_EQ(set->count(), 0u);
    PictureTileView* fresh = tileViewFor(set, pool.get(), picture.get());
    EXPECT_EQ(fresh->pool(), pool.get());
    EXPECT_EQ(set->count(), 1u);
}

TEST_F(PictureViews, TilesReadPremultipliedPixelsOnlyFromPicturesWithAlpha) {
    Ref<ImageHandle> withAlpha = pictureOf(10, 10, bgra32Format);
    Ref<ImageHandle> opaque = pictureOf(10, 10, bgr24Format);
    // The level picture's format differs from that of the handle's picture here, so code that
    // reads tiles has to ask the level picture for its format.
    EXPECT_EQ(levelPictureForTiles(withAlpha.get())->format(), bgra32PremultipliedFormat);
    EXPECT_EQ(levelPictureForTiles(opaque.get())->format(), bgr24Format);
}

} // namespace
} // namespace zt
