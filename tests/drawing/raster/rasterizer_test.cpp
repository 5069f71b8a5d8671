/*
 * Checks the rasterizer's fills, strokes and painting against values worked out by hand. Most
 * tests build a path from boxes, draw it into a coverage grid where a wholly covered pixel counts
 * 256, and compare rows, pixels or totals; the painting tests attach a bitmap, fill it and read
 * its pixels back after detaching. The fixture gives each test its own rasterizer, and settings
 * such as limits, paint, gradient and point transform stay on it between fills within a test. A
 * target has to be attached before a fill and detached before the next one is attached or the
 * rasterizer is freed.
 */
#include "drawing/raster/rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "drawing/drawing_constants.h"
#include "tests/drawing/raster/coverage.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::CoverageGrid;
using test::Figure;
using test::fillCoverage;
using test::pathOfFigures;
using test::recordCoverage;

// A rectangle as a figure, clockwise on screen (x right, y down) or the other way round.
Figure box(float left, float top, float right, float bottom, bool clockwise = true) {
    // Only the four corners are listed, without a return to the first. The stroke test that needs
    // a closed polyline adds the closing point itself.
    if (clockwise) return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    return {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
}

class RasterizerTest : public ::testing::Test {
protected:
    // A test may end with its target still attached, as the one with the throwing transform does.
    // Freeing the rasterizer in that state breaks its contract, so the target goes first; the
    // check is needed because detaching without a target is a broken contract too.
    void TearDown() override {
        if (rasterizer->target()) rasterizer->detachTarget();
    }
    Ref<Rasterizer> rasterizer = Rasterizer::create();
};

TEST_F(RasterizerTest, SquaresOnTheGrid) {
    struct Case {
        const char* name;
        float left, right;
        int32_t targetWidth;
        std::vector<int32_t> row; // every row of the 4-pixel-high target
    };
    const Case cases[] = {
        {"whole square", 0, 4, 4, {256, 256, 256, 256}},
        {"half a pixel right", 0.5f, 4.5f, 4, {128, 256, 256, 256}},
        {"the last half column on a wider target", 0.5f, 4.5f, 5, {128, 256, 256, 256, 128}},
        {"a quarter pixel right", 0.25f, 4.25f, 5, {192, 256, 256, 256, 64}},
        {"left of column 0", -2.5f, 1.5f, 4, {256, 128, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CoverageGrid grid =
            fillCoverage(*rasterizer, pathOfFigures({box(c.left, 0, c.right, 4)}), false, c.targetWidth, 4);
        for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(grid.row(y), c.row) << "row " << y;
    }
}

TEST_F(RasterizerTest, NestedFiguresUnderBothRules) {
    struct Case {
        const char* name;
        bool innerClockwise;
        bool evenOdd;
        // Coverage expected inside the inner box. Opposite directions sum to winding 0 there,
        // which both rules leave empty. Equal directions sum to 2, which non-zero fills and
        // even-odd does not.
        int32_t hole;
    };
    // The outer figure runs counter-clockwise on screen.
    const Case cases[] = {
        {"opposite directions, non-zero", true, false, 0},
        {"opposite directions, even-odd", true, true, 0},
        {"same direction, non-zero", false, false, 256},
        {"same direction, even-odd", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Path path = pathOfFigures({box(0, 0, 6, 6, false), box(2, 2, 4, 4, c.innerClockwise)});
        const CoverageGrid grid = fillCoverage(*rasterizer, path, c.evenOdd, 6, 6);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const bool inHole = x >= 2 && x < 4 && y >= 2 && y < 4;
                EXPECT_EQ(grid.at(x, y), inHole ? c.hole : 256) << x << ", " << y;
            }
    }
}

// A path whose commands come in an impossible order is an ordinary failure: the fill returns false
// and leaves no coverage, even from the part before the mistake. Command values that do not exist
// are assertions instead, see BrokenContracts.
TEST_F(RasterizerTest, InvalidStructureDrawsNothing) {
    auto element = [](float x, float y, PathCommand command) { return PathElement{x, y, command}; };
    struct Case {
        const char* name;
        std::vector<PathElement> elements;
    };
    // A quadratic takes two elements, control point and end, and a cubic takes three, so the
    // curves here stop one element short. After a close only a move may start the next figure.
    const Case cases[] = {
        {"first element a line", {element(0, 0, pathLineTo), element(4, 4, pathLineTo)}},
        {"quadratic missing its end",
         {element(0, 0, pathMoveTo), element(4, 0, pathLineTo), element(4, 4, pathQuadraticTo)}},
        {"cubic missing its end", {element(0, 0, pathMoveTo), element(4, 0, pathCubicTo), element(4, 4, pathCubicTo)}},
        {"line after a close",
         {element(0, 0, pathMoveTo), element(4, 0, pathLineTo), element(4, 4, pathLineTo), element(0, 0, pathClose),
          element(0, 4, pathLineTo)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path path;
        for (const PathElement& e : c.elements) addPathElement(path, e.x, e.y, e.command);
        const CoverageGrid grid =
            recordCoverage(*rasterizer, 4, 4, [&](Rasterizer& r) { EXPECT_FALSE(r.fillPath(path, false)); });
        EXPECT_EQ(grid.total(), 0);
    }
}

// The counterpart of the line after a close above: a move there is valid. The boxes touch only at
// (2, 2), so row 0 shows the first figure alone and row 3 the second.
TEST_F(RasterizerTest, CloseThenMoveStartsANewFigure) {
    Path path = pathOfFigures({box(0, 0, 2, 2)});
    addPathElement(path, 0, 0, pathClose);
    const Figure second = box(2, 2, 4, 4);
    for (size_t i = 0; i < second.size(); ++i)
        addPathElement(path, second[i].x, second[i].y, i == 0 ? pathMoveTo : pathLineTo);
    const CoverageGrid grid = fillCoverage(*rasterizer, path, false, 4, 4);
    EXPECT_EQ(grid.row(0), (std::vector<int32_t>{256, 256, 0, 0}));
    EXPECT_EQ(grid.row(3), (std::vector<int32_t>{0, 0, 256, 256}));
}

// The steps depend on each other: each assertion is expected with the target attached or detached
// as the lines before it left it, so they can't be reordered freely.
TEST_F(RasterizerTest, BrokenContracts) {
    Path path = pathOfFigures({box(0, 0, 2, 2)});
    path.elements[1].command = 4;
    // With a target attached, the bad command is the only thing wrong with the fills that follow.
    rasterizer->createTarget(4, 4, 0);
    EXPECT_ASSERTION(rasterizer->fillPath(path, false), "invalid path command");
    path.elements[1].command = -1;
    EXPECT_ASSERTION(rasterizer->fillPath(path, false), "invalid path command");

    rasterizer->setPointTransform(nullptr, nullptr);
    EXPECT_ASSERTION(rasterizer->fillPath(pathOfFigures({box(0, 0, 2, 2)}), false), "point transform");
    // Without the reset the null transform would stay set and get in the way of the later fill
    // that has to report the absent target.
    rasterizer->resetPointTransform();

    // The target created at the top is still attached, so both ways of getting a second one are
    // refused.
    EXPECT_ASSERTION(rasterizer->createTarget(4, 4, 0), "already attached");
    Ref<Bitmap> other = Bitmap::create(4, 4, bgra32Format);
    EXPECT_ASSERTION(rasterizer->attachTarget(other.get()), "already attached");
    rasterizer->detachTarget();
    EXPECT_ASSERTION(rasterizer->detachTarget(), "no target");
    EXPECT_ASSERTION(rasterizer->fillPath(pathOfFigures({box(0, 0, 2, 2)}), false), "no target");
    EXPECT_ASSERTION(rasterizer->attachTarget(nullptr), "missing");
    Ref<Bitmap> rgb = Bitmap::create(4, 4, bgr24Format);
    EXPECT_ASSERTION(rasterizer->attachTarget(rgb.get()), "32 bits");
    EXPECT_ASSERTION(rasterizer->createTarget(0, 4, 0), "without area");
    EXPECT_ASSERTION(rasterizer->createTarget(4, -1, 0), "without area");

    // Formats of 32 bits are accepted with or without premultiplied alpha. Detaching hands back
    // the very bitmap that was attached, not a copy, and frees the place for the next round.
    for (PixelFormat* format : {bgra32Format, rgba32Format, bgra32PremultipliedFormat}) {
        Ref<Bitmap> picture = Bitmap::create(2, 2, format);
        rasterizer->attachTarget(picture.get());
        EXPECT_EQ(rasterizer->detachTarget().get(), picture.get());
    }
}

TEST_F(RasterizerTest, FreedWithItsTargetIsABrokenContract) {
    // The pointer is taken out of its Ref so that the test makes the call to free itself, inside
    // the assertion check.
    Rasterizer* other = Rasterizer::create().detach();
    other->createTarget(2, 2, 0);
    EXPECT_ASSERTION(other->free(), "teardown");
}

TEST_F(RasterizerTest, EmptyAreasSkipTheScanConversion) {
    const Path path = pathOfFigures({box(0, 0, 4, 4)});
    struct Case {
        const char* name;
        int32_t limitWidth, limitHeight;
        int64_t total;
    };
    // Limits narrow the drawn area from the right and the bottom and never widen it beyond the
    // target: the largest values still give the 16 pixels of the 4 x 4 target, and 2 x 3 leaves 6.
    // A negative limit counts as an empty area, not as an error.
    const Case cases[] = {
        {"no limits", std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 16 * 256},
        {"width limit 0", 0, 4, 0},
        {"height limit 0", 4, 0, 0},
        {"negative limit", -5, 4, 0},
        {"limited to 2 x 3", 2, 3, 6 * 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rasterizer->setLimits(c.limitWidth, c.limitHeight);
        const CoverageGrid grid = fillCoverage(*rasterizer, path, false, 4, 4);
        EXPECT_EQ(grid.total(), c.total);
    }
}

TEST_F(RasterizerTest, StrokesTooThinDrawNothing) {
    const Path path = pathOfFigures({box(1, 1, 5, 5)});
    // The last width is half of the 1/16 step in which coverage is counted. Such strokes succeed,
    // unlike a path of invalid structure, and the mode is back at fill when they return.
    for (float width : {0.0f, -1.0f, 1.0f / 32}) {
        SCOPED_TRACE(width);
        const CoverageGrid grid = recordCoverage(*rasterizer, 6, 6, [&](Rasterizer& r) {
            EXPECT_TRUE(r.strokePath(path, width, true));
            EXPECT_EQ(r.strokeMode(), strokeModeFill);
        });
        EXPECT_EQ(grid.total(), 0);
    }
}

// The exception leaves strokePath from the middle of its work, while the mode is still the one for
// an open stroke. Unless the mode were restored on that way out too, the next fill would run in
// stroke mode.
TEST_F(RasterizerTest, StrokeModeComesBackAfterARaise) {
    rasterizer->setPointTransform(
        [](void*, Rasterizer* r, const PathElement*) -> Vec2 {
            EXPECT_EQ(r->strokeMode(), strokeModeOpen);
            throw std::runtime_error("transform failed");
        },
        nullptr);
    rasterizer->createTarget(4, 4, 0);
    EXPECT_THROW(rasterizer->strokePath(pathOfFigures({box(0, 0, 2, 2)}), 1, false), std::runtime_error);
    EXPECT_EQ(rasterizer->strokeMode(), strokeModeFill);
}

TEST_F(RasterizerTest, StrokesOfClosedAndOpenFigures) {
    // A closed square polyline stroked 2 wide: a ring from 1 to 9 around a hole from 3 to 7.
    // Consecutive offsets are joined straight, so each outer corner pixel is cut in half.
    Figure square = box(2, 2, 8, 8);
    // Repeating the first point makes the polyline end where it began, so the side from (2, 8)
    // back to (2, 2) is stroked as well.
    square.push_back(square.front());
    const Path path = pathOfFigures({square});
    const CoverageGrid ring =
        recordCoverage(*rasterizer, 10, 10, [&](Rasterizer& r) { EXPECT_TRUE(r.strokePath(path, 2, true)); });
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const bool outer = x >= 1 && x < 9 && y >= 1 && y < 9;
            const bool inner = x >= 3 && x < 7 && y >= 3 && y < 7;
            const bool corner = (x == 1 || x == 8) && (y == 1 || y == 8);
            EXPECT_EQ(ring.at(x, y), corner ? 128 : (outer && !inner ? 256 : 0)) << x << ", " << y;
        }

    // Open: one outline around the segment, with square ends at its points.
    Path open;
    addPathElement(open, 2, 2, pathMoveTo);
    addPathElement(open, 8, 2, pathLineTo);
    // A width of 2 reaches 1 to each side of y = 2, so the stroke fills rows 1 and 2 whole.
    // Columns 1 and 8 stay empty because the ends do not reach past the points.
    const CoverageGrid line =
        recordCoverage(*rasterizer, 10, 4, [&](Rasterizer& r) { EXPECT_TRUE(r.strokePath(open, 2, false)); });
    for (int32_t x = 0; x < 10; ++x) {
        EXPECT_EQ(line.at(x, 1), x >= 2 && x < 8 ? 256 : 0) << x;
        EXPECT_EQ(line.at(x, 2), x >= 2 && x < 8 ? 256 : 0) << x;
        EXPECT_EQ(line.at(x, 0) + line.at(x, 3), 0) << x;
    }
}

// The box covers the whole target, so whatever stays at the clear colour was held back by the clip
// origin alone. The origin itself is inside: column 2 and row 1 are painted.
TEST_F(RasterizerTest, ClipOriginKeepsSpansOutOfTheTopLeft) {
    rasterizer->setPaintColor(0xFF00FF00);
    rasterizer->setClipOrigin(2, 1);
    rasterizer->createTarget(4, 4, 0x00000000);
    EXPECT_TRUE(rasterizer->fillPath(pathOfFigures({box(-3, -3, 4, 4)}), false));
    Ref<Bitmap> picture = rasterizer->detachTarget();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(picture->row32(y)[x], x >= 2 && y >= 1 ? 0xFF00FF00 : 0u) << x << ", " << y;
}

TEST_F(RasterizerTest, PaintAlphaScaledByCoverage) {
    // Over an opaque black target: 256 copies an opaque colour, a partial cell blends with
    // alpha * coverage >> 8.
    struct Case {
        const char* name;
        Color paint;
        float left;
        uint32_t column0;
        uint32_t column1;
    };
    const Case cases[] = {
        // Alpha 255 * 128 >> 8 = 127 over black: 127 * 255 >> 8 = 126.
        {"opaque, half covered", 0xFFFFFFFF, 0.5f, 0xFF7E7E7E, 0xFFFFFFFF},
        // Coverage 64: alpha 63, channel 63 * 255 >> 8 = 62.
        {"opaque, quarter covered", 0xFFFFFFFF, 0.75f, 0xFF3E3E3E, 0xFFFFFFFF},
        // Alpha 128 whole (127 a channel) and 128 * 128 >> 8 = 64 at half (63 a channel).
        {"translucent, full and half", 0x80FFFFFF, 0.5f, 0xFF3F3F3F, 0xFF7F7F7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rasterizer->setPaintColor(c.paint);
        rasterizer->createTarget(2, 1, 0xFF000000);
        // The box ends on the target's right edge, so column 0 holds the partial cell and column 1
        // a whole one. The target's alpha stays 255 in both.
        EXPECT_TRUE(rasterizer->fillPath(pathOfFigures({box(c.left, 0, 2, 1)}), false));
        Ref<Bitmap> picture = rasterizer->detachTarget();
        EXPECT_EQ(picture->row32(0)[0], c.column0);
        EXPECT_EQ(picture->row32(0)[1], c.column1);
    }
}

// The cleared pixels keep the red, green and blue of the paint and lose only its alpha: 0x80123456
// becomes 0x00123456.
TEST_F(RasterizerTest, CreateTargetClearUsesThePaintColourAtAlphaZero) {
    rasterizer->setPaintColor(0x80123456);
    rasterizer->createTargetClear(3, 2);
    Ref<Bitmap> picture = rasterizer->detachTarget();
    EXPECT_EQ(picture->format(), bgra32Format);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(picture->row32(y)[x], 0x00123456u);
}

TEST_F(RasterizerTest, GradientColoursByPosition) {
    // Index = (x - 1) * 100 along x: pixel 0 clamps to 0, pixel 12 to 1024.
    LinearGradient gradient;
    gradient.x0 = 1;
    gradient.c1 = 1;
    gradient.scale = 100;
    // Every entry gets a colour of its own, with the index as green * 256 + red, so a wrong index
    // can't pass unnoticed.
    for (int32_t i = 0; i <= gradientTableLast; ++i) gradient.table[i] = makeColor(i % 256, i / 256, 7, 255);
    rasterizer->setGradient(&gradient);
    rasterizer->createTarget(13, 1, 0xFF000000);
    EXPECT_TRUE(rasterizer->fillPath(pathOfFigures({box(0, 0, 12.5f, 1)}), false));
    Ref<Bitmap> picture = rasterizer->detachTarget();
    // The gradient is a local of this test and the rasterizer outlives it, so it is taken off
    // before the test ends.
    rasterizer->setGradient(nullptr);
    EXPECT_EQ(picture->row32(0)[0], gradient.table[0]);
    EXPECT_EQ(picture->row32(0)[1], gradient.table[0]);
    // The colour is taken at the pixel's left edge, not its centre: (5 - 1) * 100 = 400, where the
    // centre would give 450.
    EXPECT_EQ(picture->row32(0)[5], gradient.table[400]);
    EXPECT_EQ(picture->row32(0)[11], gradient.table[1000]);
    // Half covered: entry 1024 (green 4, blue 7) at alpha 127 over black.
    EXPECT_EQ(picture->row32(0)[12], 0xFF000103u);
}

TEST(LinearGradient, IndexRoundedAndClamped) {
    LinearGradient g;
    // Each entry holds its own index, so the sampled colour is the index that was computed.
    for (int32_t i = 0; i <= gradientTableLast; ++i) g.table[i] = static_cast<Color>(i);
    g.x0 = 10;
    g.y0 = 20;
    g.c0 = 2;
    g.c1 = 3;
    g.scale = 0.5;
    struct Case {
        Vec2 point;
        Color expected;
    };
    // The index is (c1 * (x - x0) - c0 * (y - y0)) * scale: the y term is subtracted, so for (15,
    // 19) the step up adds 2 to the 15 from x. Far out, (1000, 20) would give 1485 and is held at
    // 1024. NaN has no place on the line and takes entry 0.
    const Case cases[] = {
        {{10, 20}, 0},
        {{11, 20}, 2},      // 3 * 0.5 = 1.5, ties to even
        {{13, 20}, 4},      // 4.5 -> 4
        {{15, 19}, 8},      // (15 + 2) * 0.5 = 8.5 -> 8
        {{5, 20}, 0},       // negative
        {{1000, 20}, 1024}, // beyond the end
        {{std::nanf(""), 20}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sampleLinearGradient(g, c.point), c.expected) << c.point.x << ", " << c.point.y;
}

// The sign survives the clamp, infinity is treated like any value that is too large, and the limit
// itself passes unchanged. NaN needs a rule of its own, because every ordered comparison with it
// is false.
TEST(RasterPoints, ClampedToTheLimitAndNaNToZero) {
    const float limit = rasterPointLimit;
    EXPECT_EQ(clampRasterPoint({1e30f, -1e30f}).x, limit);
    EXPECT_EQ(clampRasterPoint({1e30f, -1e30f}).y, -limit);
    EXPECT_EQ(clampRasterPoint({std::numeric_limits<float>::infinity(), 3}).x, limit);
    EXPECT_EQ(clampRasterPoint({std::nanf(""), 3}).x, 0);
    EXPECT_EQ(clampRasterPoint({-limit, 3.5f}).x, -limit);
    EXPECT_EQ(clampRasterPoint({-limit, 3.5f}).y, 3.5f);
}

TEST_F(RasterizerTest, PointTransformSeesEveryElementButCloses) {
    struct Seen {
        std::vector<PathCommand> commands;
    } seen;
    rasterizer->setPointTransform(
        [](void* context, Rasterizer*, const PathElement* e) {
            // Elements arrive one at a time and in path order, control points included. The list
            // would also show an element that was transformed twice.
            static_cast<Seen*>(context)->commands.push_back(e->command);
            return Vec2{e->x * 2, e->y * 2};
        },
        &seen);
    Path path;
    addPathElement(path, 0, 0, pathMoveTo);
    addPathElement(path, 2, 0, pathLineTo);
    // Control point and end lie straight below the current point, so the curve is a straight side
    // and the area stays exact: the 2 x 2 square, doubled by the transform, covers 16 pixels.
    addPathElement(path, 2, 1, pathQuadraticTo);
    addPathElement(path, 2, 2, pathQuadraticTo);
    addPathElement(path, 0, 2, pathLineTo);
    addPathElement(path, 0, 0, pathClose);
    const CoverageGrid grid = fillCoverage(*rasterizer, path, false, 5, 5);
    rasterizer->resetPointTransform();
    EXPECT_EQ(seen.commands,
              (std::vector<PathCommand>{pathMoveTo, pathLineTo, pathQuadraticTo, pathQuadraticTo, pathLineTo}));
    EXPECT_EQ(grid.total(), 16 * 256);
}

// The larger fill under the other rule comes in between so that any edges, cells or settings it
// left behind would show up as a difference in the repeated small one.
TEST_F(RasterizerTest, ReusedAcrossPaths) {
    const CoverageGrid first = fillCoverage(*rasterizer, pathOfFigures({box(0.3f, 0.6f, 3.1f, 2.9f)}), false, 4, 4);
    fillCoverage(*rasterizer, pathOfFigures({box(0, 0, 40, 40)}), true, 40, 40);
    EXPECT_EQ(fillCoverage(*rasterizer, pathOfFigures({box(0.3f, 0.6f, 3.1f, 2.9f)}), false, 4, 4), first);
}

} // namespace
} // namespace zt
