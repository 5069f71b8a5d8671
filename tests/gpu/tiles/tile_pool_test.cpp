/*
 * Exercises the pool that lends out textures of fixed sizes as tiles, and the filling of those
 * tiles from a picture. A tile is acquired by the size needed, given a source and an origin,
 * filled when its texture is asked for or synchronised, and released for reuse. The paint-yield
 * hook can stop a fill, in which case needsFill stays set and the tile is filled again later. The
 * hook is global, so the fixture saves and clears it around each test.
 */
#include "gpu/tiles/tile_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/core/assert.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "gui/services/paint_yield.h"
#include "tests/gpu/context/context_fixture.h"
#include "tests/gpu/context/level_pixels.h"
#include "tests/imaging/picture_fixtures.h"

namespace zt {
namespace {

// Answers the paint-yield hook from a list of answers (true once they run out) and counts the
// questions.
struct YieldScript {
    std::vector<bool> answers;
    int asked = 0;
    static bool answer(void* data, RefCountedObject*) {
        // The hook holds a bare pointer to the script, so a test has to clear the hook before its
        // script goes out of scope.
        auto* script = static_cast<YieldScript*>(data);
        // The index is taken before the count goes up, so the first question reads answers[0].
        size_t i = static_cast<size_t>(script->asked++);
        return i >= script->answers.size() || script->answers[i];
    }
};

class Tiles : public test::Context {
protected:
    void SetUp() override {
        Context::SetUp();
        context->setWindow(window({0, 0, 64, 48}));
        ASSERT_TRUE(context->isReady());
        // An empty hook keeps fills from being stopped unless a test installs its own script.
        savedHook = std::exchange(paintYieldHook, PaintYieldHook{});
        pool = TilePool::create(context.get());
    }
    void TearDown() override {
        pool.reset();
        paintYieldHook = savedHook;
        Context::TearDown();
    }

    PaintYieldHook savedHook;
    Ref<TilePool> pool;
};

TEST_F(Tiles, AcquireTakesTheClassThatCoversMostAndWastesLeast) {
    struct Case {
        int32_t width, height;
        int32_t classWidth, classHeight, usedWidth, usedHeight;
    };
    // A size just above one class moves up to a larger one: 66 x 66 takes 256 x 128. A size beyond
    // the 512 x 512 class is cut to it, so 600 x 600 uses only 512 x 512 and the caller must cover
    // the rest with other tiles.
    const Case cases[] = {
        {102, 52, 256, 64, 102, 52},  {66, 66, 256, 128, 66, 66},     {64, 64, 64, 64, 64, 64},
        {92, 512, 256, 512, 92, 512}, {600, 600, 512, 512, 512, 512}, {300, 40, 512, 256, 300, 40},
        {1, 1, 64, 64, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Ref<Tile> tile = acquireTile(pool.get(), c.width, c.height);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->textureWidth(), c.classWidth);
        EXPECT_EQ(tile->textureHeight(), c.classHeight);
        EXPECT_EQ(tile->sizeClass()->width(), c.classWidth);
        EXPECT_EQ(tile->usedWidth, c.usedWidth);
        EXPECT_EQ(tile->usedHeight, c.usedHeight);
        EXPECT_TRUE(tile->needsFill);
        releaseTile(tile);
    }
    // A zero or negative side gives an empty reference, not an assertion.
    EXPECT_FALSE(acquireTile(pool.get(), 0, 10));
    EXPECT_FALSE(acquireTile(pool.get(), 10, -1));
}

TEST_F(Tiles, ReturnedTilesAreHandedOutAgainLastFirstWithTheirTextures) {
    Ref<Tile> first = acquireTile(pool.get(), 60, 60);
    Ref<Tile> second = acquireTile(pool.get(), 60, 60);
    Tile* firstTile = first.get();
    Tile* secondTile = second.get();
    ASSERT_NE(second->deviceTexture(), nullptr);
    DeviceTexture* texture = second->currentDeviceTexture();
    // Both flags get the opposite of what a newly acquired tile must show, so that the checks
    // below prove they are reset.
    second->needsFill = false;
    second->drawnSinceFill = true;
    TileSizeClass* sizeClass = first->sizeClass();
    releaseTile(first);
    // The second tile goes back last and is therefore the first to come out again.
    releaseTile(second);
    EXPECT_FALSE(first);
    EXPECT_EQ(sizeClass->freeCount(), 2u);
    EXPECT_EQ(sizeClass->tileCount(), 2u);

    // A smaller request from the same class still reuses the tile: the texture stays as it was,
    // and only the used size changes.
    Ref<Tile> again = acquireTile(pool.get(), 30, 20);
    EXPECT_EQ(again.get(), secondTile);
    EXPECT_EQ(again->currentDeviceTexture(), texture);
    EXPECT_TRUE(again->needsFill);
    EXPECT_FALSE(again->drawnSinceFill);
    EXPECT_EQ(again->usedWidth, 30);
    EXPECT_EQ(acquireTile(pool.get(), 64, 64).get(), firstTile);
    releaseTile(again);
}

TEST_F(Tiles, ATopLeftTileCopiesThePictureAndRepeatsItsFirstColumnAndRow) {
    Ref<WrappedImage> picture = test::rowImageOf(bgra32Format, 5, 4, test::noiseBytes(5 * 4 * 4, 7));
    Ref<Tile> tile = acquireTile(pool.get(), 7, 6);
    tile->source = picture.get();
    // An origin of -1 puts picture pixel (0, 0) at texel (1, 1), which leaves column 0 and row 0
    // for the repeated edge. With one pixel more on the far side, 5 x 4 needs 7 x 6.
    tile->originX = -1;
    tile->originY = -1;
    ASSERT_NE(tile->deviceTexture(), nullptr);
    EXPECT_FALSE(tile->needsFill);
    std::vector<uint32_t> pixels = test::levelPixels(tile.get(), 0);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            // Texels outside the picture take its nearest pixel: texel (0, 0) shows pixel (0, 0),
            // and (63, 63) shows column 4 of row 3. The repetition thus reaches the texture's end,
            // not just the used 7 x 6.
            uint32_t expected = picture->row32(std::clamp(y - 1, 0, 3))[std::clamp(x - 1, 0, 4)];
            ASSERT_EQ(pixels[static_cast<size_t>(y * 64 + x)], expected) << x << ", " << y;
        }
    releaseTile(tile);
}

TEST_F(Tiles, AFillStoppedByThePaintYieldHookIsDoneAgainOnNextUse) {
    Ref<WrappedImage> picture = test::rowImageOf(bgra32Format, 5, 4, test::noiseBytes(5 * 4 * 4, 3));
    for (int stopAt : {0, 1}) {
        SCOPED_TRACE(stopAt);
        YieldScript script;
        // For stopAt 0 the script is {false}, for stopAt 1 it is {true, false}; each later
        // question is answered true.
        script.answers.assign(static_cast<size_t>(stopAt) + 1, true);
        script.answers.back() = false;
        paintYieldHook = {YieldScript::answer, &script};
        Ref<Tile> tile = acquireTile(pool.get(), 7, 6);
        tile->source = picture.get();
        tile->originX = tile->originY = -1;
        // A tile handed out again keeps its uploaded texture: its user fills it because of needsFill.
        tile->invalidateContents();
        ASSERT_NE(tile->deviceTexture(), nullptr);
        EXPECT_TRUE(tile->needsFill);
        // The first refusal ends the fill, so no further question is asked.
        EXPECT_EQ(script.asked, stopAt + 1);
        // What the view's next draw does with a tile marked needsFill.
        tile->invalidateContents();
        tile->deviceTexture();
        EXPECT_FALSE(tile->needsFill);
        // Index 65 is row 1, column 1 of a level 64 wide, where picture pixel (0, 0) belongs.
        EXPECT_EQ(test::levelPixels(tile.get(), 0)[65], picture->row32(0)[0]);
        paintYieldHook = {};
        releaseTile(tile);
    }
}

TEST_F(Tiles, RefreshFillsWhatNeedsItAndSleepsOncePerFill) {
    Ref<WrappedImage> picture = test::rowImageOf(bgra32Format, 5, 4, test::noiseBytes(5 * 4 * 4, 5));
    Ref<Tile> tile = acquireTile(pool.get(), 7, 6);
    tile->source = picture.get();
    tile->originX = tile->originY = -1;
    YieldScript script;
    paintYieldHook = {YieldScript::answer, &script};
    tile->syncDeviceTexture();
    EXPECT_FALSE(tile->needsFill);
    EXPECT_TRUE(tile->drawnSinceFill);
    EXPECT_EQ(test::sleeps, std::vector<uint32_t>{1});
    // Two questions of the fill and the one after the update.
    EXPECT_EQ(script.asked, 3);
    // Nothing needs filling now, so the second call adds no sleep.
    tile->syncDeviceTexture();
    EXPECT_EQ(test::sleeps.size(), 1u);
    paintYieldHook = {};
    releaseTile(tile);
}

TEST_F(Tiles, EdgeReplicationReportsEachRowAndStopsWhenTold) {
    Ref<WrappedImage> image = test::rowImageOf(bgra32Format, 4, 4, Bytes(64, 0));
    image->row32(1)[1] = 0x11;
    image->row32(1)[2] = 0x12;
    image->row32(2)[1] = 0x21;
    image->row32(2)[2] = 0x22;
    struct Progress {
        std::vector<double> fractions;
        size_t stopAfter = 100;
        static bool report(void* data, double fraction) {
            auto* p = static_cast<Progress*>(data);
            p->fractions.push_back(fraction);
            // The count already includes this report, so a stopAfter of 1 lets the first report
            // pass and refuses the second.
            return p->fractions.size() <= p->stopAfter;
        }
    } progress;
    image->setProgress({Progress::report, &progress});
    // Right and bottom are exclusive: the inner pixels are columns and rows 1 and 2, and the ring
    // around them gets filled.
    ASSERT_TRUE(replicateTileEdges(image.get(), {1, 1, 3, 3}));
    const uint32_t expected[4][4] = {
        {0x11, 0x11, 0x12, 0x12}, {0x11, 0x11, 0x12, 0x12}, {0x21, 0x21, 0x22, 0x22}, {0x21, 0x21, 0x22, 0x22}};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(image->row32(y)[x], expected[y][x]) << x << ", " << y;
    // The steps are quarters because the image has four rows, and they run past 1.0, so a receiver
    // must not take 1.0 as the highest fraction.
    EXPECT_EQ(progress.fractions, (std::vector<double>{0, 0.25, 0.5, 0.75, 1.0, 1.25}));

    Ref<WrappedImage> other = test::rowImageOf(bgra32Format, 4, 4, Bytes(64, 0));
    other->row32(1)[1] = 0x11;
    progress = {};
    progress.stopAfter = 1;
    other->setProgress({Progress::report, &progress});
    // The one inner pixel has reached the column on its left when the second report stops the
    // work; the right column and the top row are still zero.
    EXPECT_FALSE(replicateTileEdges(other.get(), {1, 1, 2, 2}));
    EXPECT_EQ(other->row32(1)[0], 0x11u);
    EXPECT_EQ(other->row32(1)[2], 0u);
    EXPECT_EQ(other->row32(0)[1], 0u);
}

TEST_F(Tiles, TilesInUseOutliveTheirPoolAndTheirContext) {
    Ref<Tile> tile = acquireTile(pool.get(), 60, 60);
    ASSERT_NE(tile->deviceTexture(), nullptr);
    // The test's own reference keeps the tile alive, but its link to the size class is cut, so
    // code holding a tile must expect null there.
    pool.reset();
    EXPECT_EQ(tile->sizeClass(), nullptr);
    context.reset();
    EXPECT_EQ(tile->context(), nullptr);
    // With the pool and context gone there is nowhere to return the tile, and the call still
    // empties the reference.
    releaseTile(tile);
    EXPECT_FALSE(tile);
}

TEST_F(Tiles, BrokenContractsAssert) {
    EXPECT_THROW(TilePool::create(nullptr), AssertionFailure);
    EXPECT_THROW(Tile::create(nullptr), AssertionFailure);
    EXPECT_THROW(TileSizeClass::create(nullptr, 64, 64), AssertionFailure);
    // A new pool already holds nine classes; the loop fills the remaining slots, so the next
    // addition is one too many.
    for (int32_t i = 9; i < tileSizeClassSlots; ++i) pool->addSizeClass(32, 32);
    EXPECT_THROW(pool->addSizeClass(32, 32), AssertionFailure);
    Ref<Tile> tile = acquireTile(pool.get(), 60, 60);
    // The image has the same 64 x 64 size as the tile's texture, so what is refused is its 24-bit
    // format.
    Ref<WrappedImage> narrow = test::rowImageOf(bgr24Format, 64, 64, Bytes(64 * 64 * 3, 0));
    EXPECT_THROW(tile->drawContents(narrow.get()), AssertionFailure);
    releaseTile(tile);
}

} // namespace
} // namespace zt
