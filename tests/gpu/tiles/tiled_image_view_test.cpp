/*
 * Checks how a picture is cut into device textures, filled and drawn, using a null Direct3D 9
 * device that records its draw calls. The fixture opens a frame and creates a tile pool; a test
 * makes a view on that pool, gives it a source, then prepares its tiles or draws, which lays them
 * out on demand. Results are read from the view's tile list and from the draws recorded after a
 * remembered count. Later tests cover interrupted fills, views that outlive the pool, padded cells
 * and rejected arguments.
 */
#include "gpu/tiles/tiled_image_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <utility>
#include <vector>

#include "foundation/core/assert.h"
#include "gpu/resources/device_vertex_buffer.h"
#include "gui/services/paint_yield.h"
#include "host/d3d9/null/records.h"
#include "tests/gpu/context/context_fixture.h"
#include "tests/imaging/picture_fixtures.h"

namespace zt {
namespace {

// A copy of one tile's layout, so a whole list can be compared with a literal. The class size is
// the texture's; the used size is the part the picture fills, border included.
struct LaidTile {
    int32_t classWidth, classHeight, originX, originY, usedWidth, usedHeight;
    bool operator==(const LaidTile&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LaidTile& t) {
    return out << t.classWidth << "x" << t.classHeight << " at (" << t.originX << ", " << t.originY << ") used "
               << t.usedWidth << "x" << t.usedHeight;
}

class Views : public test::Context {
protected:
    void SetUp() override {
        Context::SetUp();
        context->setWindow(window({0, 0, 64, 48}));
        context->beginFrame();
        // A fatal assertion ends SetUp here, so no pool is created on a context that is not ready
        // and TearDown must cope with a null one.
        ASSERT_TRUE(context->isReady());
        pool = TilePool::create(context.get());
    }
    void TearDown() override {
        pool.reset();
        // The frame opened in SetUp is normally still open, so its depth is checked before ending
        // it. The pool is dropped first, while the context still exists.
        if (context && context->frameDepth() > 0) context->endFrame(false);
        Context::TearDown();
    }
    Ref<TiledImageView> viewOf(int32_t width, int32_t height) {
        picture = createWrappedBitmap(width, height, bgra32Format);
        Ref<TiledImageView> view = TiledImageView::create(pool.get());
        // The view keeps its picture: the next call takes the fixture's place.
        view->setSource(picture.get(), true, {0, 0, width, height}, 1, 1, false, false);
        return view;
    }
    static std::vector<LaidTile> laidOut(TiledImageView* view) {
        std::vector<LaidTile> out;
        for (const Ref<Tile>& t : view->tiles())
            out.push_back({t->textureWidth(), t->textureHeight(), t->originX, t->originY, t->usedWidth, t->usedHeight});
        return out;
    }
    size_t draws() { return backend->lastDevice()->draws.size(); }
    // The triangle counts of the draws since the first index.
    std::vector<uint32_t> trianglesSince(size_t first) {
        std::vector<uint32_t> out;
        const auto& all = backend->lastDevice()->draws;
        for (size_t i = first; i < all.size(); ++i) out.push_back(all[i].primitiveCount);
        return out;
    }
    void drawWhole(TiledImageView* view) { view->drawAffine({0, 0}, {0, 0}, context->eye(), {1, 0}, {0, 1}); }

    Ref<TilePool> pool;
    Ref<WrappedImage> picture;
};

// The layout adds a border of one pixel on each side, hence origin -1 and 102 x 52 used for 100 x
// 50. A side of 62 just fits a 64 texture, while 64 needs 66 and so a larger class. At 600 the
// first tile covers -1 to 511; the next starts at 509, overlapping it by two pixels, and uses 92
// to reach 601.
TEST_F(Views, TilesAreLaidOutInBandsWithoutSlivers) {
    const struct {
        int32_t width, height;
        std::vector<LaidTile> tiles;
    } cases[] = {
        {100, 50, {{256, 64, -1, -1, 102, 52}}},
        {64, 64, {{256, 128, -1, -1, 66, 66}}},
        {62, 62, {{64, 64, -1, -1, 64, 64}}},
        {600,
         600,
         {{512, 512, -1, -1, 512, 512},
          {256, 512, 509, -1, 92, 512},
          {512, 256, -1, 509, 512, 92},
          {256, 128, 509, 509, 92, 92}}},
        {1000, 300, {{512, 512, -1, -1, 512, 302}, {512, 512, 509, -1, 492, 302}}},
        {1020, 510, {{512, 512, -1, -1, 512, 512}, {512, 512, 509, -1, 512, 512}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Ref<TiledImageView> view = viewOf(c.width, c.height);
        view->prepareTiles();
        EXPECT_EQ(laidOut(view.get()), c.tiles);
        for (const Ref<Tile>& tile : view->tiles()) {
            EXPECT_NE(tile->currentDeviceTexture(), nullptr);
            EXPECT_FALSE(tile->needsFill);
            EXPECT_EQ(tile->view, view.get());
        }
    }
}

TEST_F(Views, OpacityZeroBuildsAndDrawsNothing) {
    Ref<TiledImageView> view = viewOf(100, 50);
    view->opacity = 0;
    const size_t before = draws();
    drawWhole(view.get());
    // The invisible draw must not even lay out tiles, and the same view must still build them once
    // its opacity is raised.
    EXPECT_TRUE(view->tiles().empty());
    EXPECT_EQ(draws(), before);
    view->opacity = 255;
    drawWhole(view.get());
    EXPECT_EQ(view->tiles().size(), 1u);
    EXPECT_EQ(trianglesSince(before), std::vector<uint32_t>{2});
    EXPECT_TRUE(view->tiles()[0]->drawnSinceFill);
}

TEST_F(Views, OnlyTheSidesWhereTheDrawnRectangleEndsInsideATileAreFeathered) {
    Ref<TiledImageView> view = viewOf(600, 600);
    view->feathered = true;
    const Vec3 eye = context->eye();
    AffineBasis3 basis;
    initAffineBasis3(basis, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // Two triangles plain; four more per feathered side and two per feathered corner.
    const struct {
        RectF rect;
        bool pointSampling;
        std::vector<uint32_t> triangles;
    } cases[] = {
        {{0, 0, 600, 600}, false, {8, 8, 8, 8}},
        {{0, 0, 600, 600}, true, {2, 2, 2, 2}},
        {{100, 100, 200, 200}, false, {18}},
        {{500, 10, 520, 20}, false, {12, 12}},
    };
    // A whole tile of the 600 x 600 picture has two outer sides and one corner: 2 + 2 * 2 + 2 = 8
    // triangles. A rectangle inside one tile has four of each: 2 + 8 + 8 = 18. The one from 500 to
    // 520 crosses the seam near 510, so each half has three sides and two corners: 2 + 6 + 4 = 12.
    // Point sampling turns feathering off although the flag stays set.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << ", " << c.rect.top << " point " << c.pointSampling);
        view->pointSampling = c.pointSampling;
        const size_t before = draws();
        view->draw(basis, {0, 0}, eye, c.rect);
        EXPECT_EQ(trianglesSince(before), c.triangles);
    }
}

// A straight view carries the opacity in alpha alone. A premultiplied one scales the colour as
// well: 200 * 128 / 255 gives 100, and untinted white becomes 128.
TEST_F(Views, PremultipliedViewsScaleTheirColourByTheOpacity) {
    const struct {
        bool premultiplied, tinted;
        Color colour;
    } cases[] = {
        {false, false, makeColor(255, 255, 255, 128)},
        {true, false, makeColor(128, 128, 128, 128)},
        {false, true, makeColor(200, 100, 50, 128)},
        {true, true, makeColor(100, 50, 25, 128)},
    };
    picture = createWrappedBitmap(40, 30, bgra32PremultipliedFormat);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.premultiplied << c.tinted);
        Ref<TiledImageView> view = TiledImageView::create(pool.get());
        view->setSource(picture.get(), false, {0, 0, 40, 30}, 1, 1, c.premultiplied, false);
        view->opacity = 128;
        view->tinted = c.tinted;
        view->tintRed = 200;
        view->tintGreen = 100;
        view->tintBlue = 50;
        drawWhole(view.get());
        const host::d3d9::DrawRecord& draw = backend->lastDevice()->draws.back();
        // The recorded vertices are raw bytes, so the colour is copied from the first vertex at
        // the layout's offset; the layout must match the one the view draws with.
        const VertexLayout layout = vertexLayout(vertexComponentDiffuse, 2);
        Color drawn = 0;
        std::memcpy(&drawn, draw.vertices.data() + layout.diffuseOffset, 4);
        EXPECT_EQ(drawn, c.colour);
    }
}

TEST_F(Views, AFillStoppedByThePaintYieldHookIsFinishedByTheNextDraw) {
    Ref<TiledImageView> view = viewOf(100, 50);
    struct Stop {
        int asked = 0;
        // Lets two questions pass and answers stop from the third on. The count is not reset
        // between the draws, so the second draw must finish the tile even though the hook still
        // says stop.
        static bool answer(void* data, RefCountedObject*) { return ++static_cast<Stop*>(data)->asked > 2; }
    } stop;
    const PaintYieldHook savedHook = std::exchange(paintYieldHook, PaintYieldHook{Stop::answer, &stop});
    drawWhole(view.get());
    ASSERT_EQ(view->tiles().size(), 1u);
    EXPECT_TRUE(view->tiles()[0]->needsFill);
    drawWhole(view.get());
    EXPECT_FALSE(view->tiles()[0]->needsFill);
    // The hook holds the address of a local, so it must not stay installed after the test returns.
    paintYieldHook = savedHook;
}

TEST_F(Views, ViewsOutliveTheirPoolAndLeaveItsListInOrder) {
    Ref<TiledImageView> a = viewOf(100, 50), b = viewOf(100, 50), c = viewOf(100, 50);
    EXPECT_EQ(pool->viewCount(), 3u);
    // Dropping the middle view first tests that its neighbours in the pool's list stay linked.
    b.reset();
    EXPECT_EQ(pool->viewCount(), 2u);
    a->prepareTiles();
    c->prepareTiles();
    c.reset();
    pool.reset();
    // The view does not keep its pool alive. Its tiles survive the pool, but lose their link to a
    // size class.
    EXPECT_EQ(a->pool(), nullptr);
    ASSERT_EQ(a->tiles().size(), 1u);
    EXPECT_EQ(a->tiles()[0]->sizeClass(), nullptr);
    // A view without pool lays out nothing new.
    a->setSource(picture.get(), false, {0, 0, 10, 10}, 1, 1, false, false);
    drawWhole(a.get());
    EXPECT_TRUE(a->tiles().empty());
}

TEST_F(Views, CellModeReadsTheTilesFromThePaddedPicture) {
    Ref<TiledImageView> view = viewOf(40, 20);
    // Each cell gets its own border of one pixel: 4 x 2 cells of 10 x 10 become 12 x 12, so the
    // padded source is 48 x 24.
    view->setSource(picture.get(), false, {0, 0, 40, 20}, 4, 2, false, true);
    EXPECT_EQ(view->source()->width(), 48);
    EXPECT_EQ(view->source()->height(), 24);
    view->prepareTiles();
    EXPECT_EQ(laidOut(view.get()), (std::vector<LaidTile>{{64, 64, -1, -1, 50, 26}}));
    // Counts from a document that the picture cannot hold are cut to cells of one pixel.
    view->setSource(picture.get(), false, {0, 0, 40, 20}, 0, 500, false, true);
    // A count of 0 becomes one column, 40 + 2 = 42 wide; 500 is cut to 20 rows of 1 + 2 pixels, 60
    // high.
    EXPECT_EQ(view->source()->width(), 42);
    EXPECT_EQ(view->source()->height(), 60);
}

TEST_F(Views, BrokenContractsAssert) {
    EXPECT_THROW(TiledImageView::create(nullptr), AssertionFailure);
    Ref<TiledImageView> view = viewOf(100, 50);
    EXPECT_THROW(view->setSource(nullptr, false, {0, 0, 1, 1}, 1, 1, false, false), AssertionFailure);
    // Zero width is refused, as is an edge even one pixel outside the 100 x 50 picture.
    EXPECT_THROW(view->setSource(picture.get(), false, {5, 5, 5, 9}, 1, 1, false, false), AssertionFailure);
    EXPECT_THROW(view->setSource(picture.get(), false, {0, 0, 101, 50}, 1, 1, false, false), AssertionFailure);
    EXPECT_THROW(view->setSource(picture.get(), false, {-1, 0, 10, 50}, 1, 1, false, false), AssertionFailure);
}

} // namespace
} // namespace zt
