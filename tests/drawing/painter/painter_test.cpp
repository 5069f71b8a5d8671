/*
 * Drives a Painter over a software surface and checks which calls, rectangles and pixels arrive
 * there. RecordingSurface notes the calls and hands drawing on to DrawingSurface, so that pixels
 * can be read back; RecordingPainter notes what is presented and where tiles go. Drawing needs a
 * paint cycle, which paintWith runs around a callback: coordinates are moved by the painter's
 * origin, then cut to the clip and the damage, before the surface sees them. The text tests also
 * install a text service that counts its renders.
 */
#include "drawing/painter/painter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "drawing/drawing_constants.h"
#include "gui/services/accent_color.h"
#include "tests/drawing/surfaces/surface_fixture.h"
#include "tests/drawing/text/counting_text_service.h"
#include "tests/drawing/text/text_fixture.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::CountingTextService;
using test::ScopedTextService;

// Spells a rectangle out as left, top, right, bottom, so that EXPECT_EQ can compare it and print
// the four numbers.
std::vector<int32_t> sides(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// A software surface that records what reaches it.
class RecordingSurface : public test::PictureSurface {
public:
    // The address of the handle field serves as the target handle; BlitsGoToTheSurfacesOwnTarget
    // expects to get the same address back.
    static Ref<RecordingSurface> create(int32_t width, int32_t height) {
        auto surface = Ref<RecordingSurface>::adopt(new RecordingSurface);
        surface->resize(&surface->handle, {0, 0, width, height});
        return surface;
    }
    struct Draw {
        ImageHandle* image;
        Rect clip;
        Vec2 translation;
    };

    Rect addDamage(const Rect& rect) override {
        damages.push_back(rect);
        return DrawingSurface::addDamage(rect);
    }
    // Only counted, unlike endFrame, which has to reach the base: the tests expect the damage to
    // be gone after a frame.
    void beginFrame() override { ++frames; }
    Rect endFrame() override {
        ++frameEnds;
        return DrawingSurface::endFrame();
    }
    void fillRect(const Rect& rect, Color color) override {
        fills.push_back(rect);
        DrawingSurface::fillRect(rect, color);
    }
    void drawImage(ImageHandle* image, const Rect& clip, DrawTransform& transform) override {
        draws.push_back({image, clip, transform.translation});
        DrawingSurface::drawImage(image, clip, transform);
    }
    bool blit(BlitRequest* request) override {
        blits.push_back({request->targetHandle(), request->rect()});
        return true;
    }

    int handle = 0;
    int frames = 0;
    int frameEnds = 0;
    std::vector<Rect> damages;
    std::vector<Rect> fills;
    std::vector<Draw> draws;
    std::vector<std::pair<void*, Rect>> blits;

private:
    RecordingSurface()
        : PictureSurface(bgr24Format) {}
};

// A painter that records what it presents and where tiles go.
class RecordingPainter : public Painter {
public:
    static Ref<RecordingPainter> create(Ref<RecordingSurface> target) {
        return Ref<RecordingPainter>::adopt(new RecordingPainter(std::move(target)));
    }
    void present(const Rect& damage) override { presented.push_back(damage); }
    // Noted before the base decides what is visible, so tile positions are recorded even outside a
    // paint cycle.
    void drawImageAt(ImageHandle* image, const Rect& clip, int32_t x, int32_t y) override {
        tiles.push_back({x, y});
        Painter::drawImageAt(image, clip, x, y);
    }
    RecordingSurface* surface() const { return static_cast<RecordingSurface*>(target()); }

    std::vector<Rect> presented;
    std::vector<PixelPoint> tiles;

private:
    explicit RecordingPainter(Ref<RecordingSurface> target)
        : Painter(std::move(target)) {}
};

// Runs body as the paint callback of one cycle over damage.
template <typename Body> void paintWith(Painter* painter, const Rect& damage, Body body) {
    // A lambda without captures fits a plain function pointer, and body travels as its context.
    // body lives only until paintWith returns, which is why the callback is cleared after the
    // paint.
    painter->setPaintCallback({[](void* context, Painter* p) { (*static_cast<Body*>(context))(p); }, &body});
    painter->paint(damage);
    painter->setPaintCallback({});
}

class PainterTest : public ::testing::Test {
protected:
    Ref<RecordingPainter> painter = RecordingPainter::create(RecordingSurface::create(100, 60));
    // Borrows the pointer that the painter's target keeps alive, and is initialised from painter,
    // so it must be declared second.
    RecordingSurface* surface = painter->surface();
};

TEST_F(PainterTest, InvalidationIsCutToTheSurface) {
    painter->invalidateRect({-10, -10, 5, 5});
    // x 100 is one past the last column, so nothing is left of this rectangle and the surface is
    // not told.
    painter->invalidateRect({100, 0, 120, 10});
    ASSERT_EQ(surface->damages.size(), 1u);
    EXPECT_EQ(sides(surface->damages[0]), (std::vector<int32_t>{0, 0, 5, 5}));
}

// The frame is opened, closed and presented even when there is no damage, but no empty rectangle
// is added to the surface's damage.
TEST_F(PainterTest, AnEmptyPaintPresentsAnEmptyRectangle) {
    painter->paint(emptyRect);
    EXPECT_EQ(surface->frames, 1);
    EXPECT_EQ(surface->frameEnds, 1);
    ASSERT_EQ(painter->presented.size(), 1u);
    EXPECT_TRUE(painter->presented[0].isEmpty());
    EXPECT_TRUE(surface->damages.empty());
}

TEST_F(PainterTest, ACycleClipsToTheSurfaceAndPresentsItsDamage) {
    // This damage was there before the cycle; it is joined with the painted rectangle into one
    // bounding box, {10, 10, 60, 55}, not kept as two areas.
    surface->addDamage({50, 50, 60, 55});
    paintWith(painter.get(), {10, 10, 20, 20}, [&](Painter* p) {
        EXPECT_EQ(sides(p->clip()), (std::vector<int32_t>{0, 0, 100, 60}));
        Rect visible;
        EXPECT_TRUE(p->visibleRect(visible));
        EXPECT_EQ(sides(visible), (std::vector<int32_t>{10, 10, 60, 55}));
    });
    ASSERT_EQ(painter->presented.size(), 1u);
    EXPECT_EQ(sides(painter->presented[0]), (std::vector<int32_t>{10, 10, 60, 55}));
    EXPECT_TRUE(surface->damage().isEmpty());
    EXPECT_TRUE(painter->clip().isEmpty());
    // Outside a cycle nothing is visible and nothing drawn.
    painter->invalidateRect({0, 0, 100, 60});
    // There is damage again, but the clip is empty between cycles, so the fill stops in the
    // painter.
    painter->fillRect({0, 0, 10, 10}, makeColor(1, 2, 3, 255));
    EXPECT_TRUE(surface->fills.empty());
}

TEST_F(PainterTest, RectanglesMeetClipDamageAndOrigin) {
    paintWith(painter.get(), {2, 2, 10, 10}, [](Painter* p) {
        // With the origin at (3, 3) the first rectangle becomes {3, 3, 7, 7} and fits the damage;
        // the second becomes {8, 8, 23, 23} and is cut to {8, 8, 10, 10}.
        p->setOrigin({3, 3});
        p->fillRect({0, 0, 4, 4}, makeColor(1, 2, 3, 255));
        p->fillRect({5, 5, 20, 20}, makeColor(1, 2, 3, 255));
        p->fillRect({7, 0, 9, 9}, makeColor(1, 2, 3, 255)); // at 10..12: beyond the damage
        Rect area;
        EXPECT_FALSE(p->clipRect(area, {7, 0, 9, 9}));
        EXPECT_EQ(sides(area), sides(emptyRect));
        // Moved to {1, 1, 3, 3} this overlaps the damage by one pixel; the next one, {0, 0, 2, 2},
        // only touches its edge at 2, and right and bottom are exclusive.
        EXPECT_TRUE(p->isVisible({-2, -2, 0, 0}));
        EXPECT_FALSE(p->isVisible({-3, -3, -1, -1}));
    });
    ASSERT_EQ(surface->fills.size(), 2u);
    EXPECT_EQ(sides(surface->fills[0]), (std::vector<int32_t>{3, 3, 7, 7}));
    EXPECT_EQ(sides(surface->fills[1]), (std::vector<int32_t>{8, 8, 10, 10}));
    // Each cycle starts from the stored origin again.
    paintWith(painter.get(), emptyRect, [](Painter* p) { EXPECT_EQ(p->origin(), paintStartOrigin); });
}

// The exception passes through paint, which still ends the frame and clears damage and clip; only
// the presentation is skipped.
TEST_F(PainterTest, ACallbackThatThrowsStillEndsTheFrame) {
    EXPECT_THROW(paintWith(painter.get(), {0, 0, 10, 10}, [](Painter*) { throw std::runtime_error("paint"); }),
                 std::runtime_error);
    EXPECT_EQ(surface->frameEnds, 1);
    EXPECT_TRUE(surface->damage().isEmpty());
    EXPECT_TRUE(painter->clip().isEmpty());
    EXPECT_TRUE(painter->presented.empty());
}

TEST_F(PainterTest, DrawImageAtLeavesItsTranslationForTheNextDraw) {
    Ref<ImageHandle> picture = test::solidPicture(bgr24Format, 4, 4, {255, 255, 255});
    paintWith(painter.get(), {0, 0, 100, 60}, [&](Painter* p) {
        p->setOrigin({10, 20});
        // drawImageAt stores (5, 6) in the painter's own transform, without the origin; the
        // surface gets the sum with (10, 20), which is (15, 26).
        p->drawImageAt(picture.get(), {0, 0, 50, 30}, 5, 6);
        EXPECT_TRUE(equalVec2(p->transform().translation, {5, 6}));
        DrawTransform copy = p->transform();
        // The origin is added for the surface only: the caller's transform comes back with the
        // translation it had.
        p->drawImageTransformed(picture.get(), {0, 0, 50, 30}, copy);
        EXPECT_TRUE(equalVec2(copy.translation, {5, 6}));
        p->drawImageAt(nullptr, {0, 0, 50, 30}, 40, 40);
        EXPECT_TRUE(equalVec2(p->transform().translation, {5, 6}));
    });
    ASSERT_EQ(surface->draws.size(), 2u);
    for (const RecordingSurface::Draw& d : surface->draws) {
        EXPECT_TRUE(equalVec2(d.translation, {15, 26}));                 // the origin added for the surface
        EXPECT_EQ(sides(d.clip), (std::vector<int32_t>{0, 0, 100, 60})); // inside its clip: all that is visible
    }
    EXPECT_EQ(test::pixelAt(*surface, 15, 26).bytes[0], 255);
    EXPECT_EQ(test::pixelAt(*surface, 14, 26).bytes[0], 0);
}

TEST_F(PainterTest, APictureInsideItsClipGetsTheVisibleArea) {
    Ref<ImageHandle> picture = test::solidPicture(bgr24Format, 4, 4, {255, 255, 255});
    paintWith(painter.get(), {0, 0, 30, 30}, [&](Painter* p) {
        p->drawImageAt(picture.get(), {0, 0, 10, 10}, 2, 2);  // inside: the whole visible area
        p->drawImageAt(picture.get(), {0, 0, 10, 10}, 8, 2);  // reaching out: the clip
        p->drawImageAt(picture.get(), {0, 0, 10, 10}, 40, 2); // outside the damage: nothing
    });
    ASSERT_EQ(surface->draws.size(), 2u);
    EXPECT_EQ(sides(surface->draws[0].clip), (std::vector<int32_t>{0, 0, 30, 30}));
    EXPECT_EQ(sides(surface->draws[1].clip), (std::vector<int32_t>{0, 0, 10, 10}));
    EXPECT_EQ(test::pixelAt(*surface, 9, 2).bytes[0], 255);
    EXPECT_EQ(test::pixelAt(*surface, 10, 2).bytes[0], 0);
}

TEST_F(PainterTest, TilesCoverTheRectangleFromTheGrid) {
    Ref<ImageHandle> tile = test::solidPicture(bgr24Format, 32, 32, {1, 1, 1});
    // No cycle runs, so this checks positions alone. Tiles of 32 need four columns for a width of
    // 100 and two rows for 50, laid row by row.
    painter->tileImage({0, 0, 100, 50}, tile.get(), {0, 0});
    std::vector<std::pair<int32_t, int32_t>> at;
    for (PixelPoint p : painter->tiles) at.emplace_back(p.x, p.y);
    EXPECT_EQ(at, (std::vector<std::pair<int32_t, int32_t>>{
                      {0, 0}, {32, 0}, {64, 0}, {96, 0}, {0, 32}, {32, 32}, {64, 32}, {96, 32}}));
    // The grid is anchored at the tile origin, also when the rectangle starts before it.
    painter->tiles.clear();
    // The rectangle starts 15 before the grid's column at 5, so the column index must round down
    // to -1, giving 5 - 32 = -27; rounding towards zero would leave x -10 to 4 bare. Row 10
    // reaches to 41 and so covers 40 and 41.
    painter->tileImage({-10, 40, 20, 45}, tile.get(), {5, 10});
    at.clear();
    for (PixelPoint p : painter->tiles) at.emplace_back(p.x, p.y);
    EXPECT_EQ(at, (std::vector<std::pair<int32_t, int32_t>>{{-27, 10}, {5, 10}, {-27, 42}, {5, 42}}));
}

TEST_F(PainterTest, TiledPicturesAreClippedToTheRectangle) {
    Ref<ImageHandle> tile = test::solidPicture(bgr24Format, 4, 4, {255, 255, 255});
    paintWith(painter.get(), {0, 0, 100, 60}, [&](Painter* p) { p->tileImage({1, 1, 7, 3}, tile.get(), {0, 0}); });
    // Tiles at 0 and 4 cover columns 0 to 7, and the rectangle keeps 1 to 6 of them. Row 3 below
    // is already outside, as bottom is exclusive.
    for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(test::pixelAt(*surface, x, 1).bytes[0], x >= 1 && x < 7 ? 255 : 0) << x;
    EXPECT_EQ(test::pixelAt(*surface, 3, 3).bytes[0], 0);
}

TEST_F(PainterTest, BlitsGoToTheSurfacesOwnTarget) {
    painter->blitRect({5, 5, 5, 9});
    painter->blitRect({1, 2, 3, 4});
    ASSERT_EQ(surface->blits.size(), 1u);
    EXPECT_EQ(surface->blits[0].first, &surface->handle);
    EXPECT_EQ(sides(surface->blits[0].second), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(PainterTest, SurfaceRequestsResizeTheSurface) {
    EXPECT_TRUE(painter->surfaceRequest(&surface->handle, {0, 0, 40, 30}));
    EXPECT_EQ(surface->backBuffer()->width(), 40);
    EXPECT_FALSE(painter->surfaceRequest(&surface->handle, {0, 0, 40, 30}));
}

// A measured text that is not a run.
class PlainMeasuredText : public MeasuredText {
public:
    PlainMeasuredText()
        : MeasuredText(test::boxFont(), 0) {}
    void fontExtents(FontExtents&) override {}
    std::pair<int32_t, int32_t> caretSpan(int32_t) override { return {0, 0}; }
    bool isClusterContinuation(int32_t) override { return false; }
    int32_t underlineThickness() override { return 0; }
    int32_t underlinePosition() override { return 0; }
    int32_t measureRange(int32_t, int32_t) override { return 0; }
    void widths(TextWidths&) override {}
    Ref<MeasuredText> subRun(int32_t, int32_t) override { return nullptr; }
};

class PainterTextTest : public PainterTest {
protected:
    Ref<CountingTextService> service = CountingTextService::create();
    // Declared after service, so it is destroyed first, while the service its raw pointer refers
    // to is still alive.
    ScopedTextService scope{service.get()};
};

TEST_F(PainterTextTest, TextIsDrawnPieceByPieceInsideItsClip) {
    // "abc": 15 x 12 pixels at offset (-1, 2) from the run's point.
    Ref<TextRun> run = painter->createTextRun(u"abc", 1, 3, painter->font(), 0);
    ASSERT_TRUE(run);
    run->font().textColor = makeRgbTriple(255, 255, 255);
    paintWith(painter.get(), {0, 0, 100, 60}, [&](Painter* p) {
        p->setOrigin({10, 10});
        // Origin (10, 10), point (5, 5) and offset (-1, 2) add up to (14, 17), so the cell spans x
        // 14 to 28. The second clip ends at x 20 and cuts it; the third starts at 40 and misses
        // it.
        p->drawText(run.get(), {5, 5}, {0, 0, 50, 50});  // inside its clip: the visible area
        p->drawText(run.get(), {5, 5}, {0, 0, 10, 50});  // reaching out: visible within the clip
        p->drawText(run.get(), {5, 5}, {30, 0, 40, 50}); // clipped away
        p->drawText(nullptr, {5, 5}, {0, 0, 50, 50});
    });
    ASSERT_EQ(surface->draws.size(), 2u);
    EXPECT_TRUE(equalVec2(surface->draws[0].translation, {14, 17}));
    EXPECT_EQ(sides(surface->draws[0].clip), (std::vector<int32_t>{0, 0, 100, 60}));
    EXPECT_EQ(sides(surface->draws[1].clip), (std::vector<int32_t>{10, 10, 20, 60}));
    // The rendered picture is reused: two draws cost one render.
    EXPECT_EQ(service->renders, 1);
    // The painter's own transform is untouched.
    EXPECT_TRUE(equalVec2(painter->transform().translation, zeroTranslation));
    // The opaque white cell starts at (14, 17) and weighs 255/256.
    EXPECT_EQ(test::pixelAt(*surface, 14, 17).bytes[0], 254);
    EXPECT_EQ(test::pixelAt(*surface, 13, 17).bytes[0], 0);
}

TEST_F(PainterTextTest, OnlyTextRunsAreDrawn) {
    auto plain = Ref<PlainMeasuredText>::adopt(new PlainMeasuredText);
    paintWith(painter.get(), {0, 0, 100, 60}, [&](Painter* p) {
        EXPECT_ASSERTION(p->drawText(plain.get(), {0, 0}, {0, 0, 10, 10}), "PlainMeasuredText");
    });
    // With nothing visible the run is not looked at.
    painter->drawText(plain.get(), {0, 0}, {0, 0, 10, 10});
}

TEST_F(PainterTextTest, TheDefaultFontKeepsItsContrastWithTheAccent) {
    const RgbTriple dark = makeRgbTriple(20, 20, 20), light = makeRgbTriple(230, 230, 230);
    // Channel mean 127 is dark, 128 light.
    EXPECT_TRUE(isDarkColor(makeRgbTriple(127, 127, 128)));
    EXPECT_FALSE(isDarkColor(makeRgbTriple(128, 128, 128)));
    struct Case {
        RgbTriple accent, text, expectedText;
    };
    // Text and background change places when the text is as dark or as light as the accent; with
    // contrast already there the service's colours stay.
    const Case cases[] = {{dark, dark, light}, {light, light, dark}, {dark, light, light}, {light, dark, dark}};
    for (const Case& c : cases) {
        setAccentColor(c.accent);
        service->defaultText = c.text;
        service->defaultBackground = c.text == dark ? light : dark;
        Ref<Painter> p = Painter::create(test::PictureSurface::create(1, 1));
        EXPECT_EQ(p->font().textColor, c.expectedText);
        EXPECT_EQ(p->font().backgroundColor, c.expectedText == dark ? light : dark);
        EXPECT_TRUE(p->font().transparent);
    }
    // The accent outlives the painters made here, so it is reset for the tests that follow.
    clearAccentColor();
}

TEST(Painter, WithoutATextServiceTheFontStaysEmpty) {
    // With no service, createTextRun gives an empty Ref rather than failing, and fontExtents
    // answers with a fixed height.
    ScopedTextService none(nullptr);
    Ref<Painter> p = Painter::create(test::PictureSurface::create(1, 1));
    EXPECT_TRUE(p->font().face.text().empty());
    EXPECT_FALSE(p->font().transparent);
    EXPECT_FALSE(p->createTextRun(u"a", 1, 1, p->font(), 0));
    FontExtents extents;
    p->fontExtents(extents, p->font());
    EXPECT_EQ(extents.height, fallbackFontHeight);
}

} // namespace
} // namespace zt
