/*
 * Runs the variants of the shape transition through a recording mesh and checks the triangles they
 * draw. Some tests drive the whole transition, others render the underlying RevealShape straight
 * into a collector, and one compares the two triangle by triangle. Variants above 8 reuse a lower
 * shape, running it backwards on the old picture. The remaining tests cover extreme tile sizes, an
 * empty rectangle and variants that are out of range.
 */
#include "gpu/transitions/shapes/shape_transition_3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gpu/transitions/shapes/tile_shapes.h"
#include "gpu/transitions/transition_constants.h"
#include "tests/gpu/support/recording_mesh.h"
#include "tests/gpu/transitions/shapes/shape_scene.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::RecordingGridMesh;
using test::shapeRect;

// Divides neither side of shapeRect evenly (240 / 19.5 is about 12.3 and 150 / 19.5 about 7.7), so
// the tile count has to be rounded.
constexpr float tileSize = 19.5f;
constexpr float feather = 12.0f;

Ref<ShapeTransition3D> laidOutShape(int32_t variant, float size = tileSize, const Rect& rect = shapeRect) {
    auto shape = makeRef<ShapeTransition3D>(variant, size);
    test::layOut(*shape, rect, feather);
    return shape;
}

// The variant's shape over the test rectangle, handing its triangles to collected.
Ref<RevealShape> collectingShape(int32_t variant, test::CollectedTriangles& collected) {
    // Frame, tile size and feather must match the defaults of laidOutShape, or the triangle by
    // triangle comparison below would set two different shapes against each other.
    Ref<RevealShape> shape = makeRevealShape(variant, test::frameOf(shapeRect), tileSize, feather);
    // The sink points at collected, which must therefore outlive any rendering of the shape.
    shape->setSink(collected.sink());
    return shape;
}

TEST(ShapeTransition3D, EveryShapeRevealsTheWholeRectangleAndNeverShrinks) {
    const Rect wide{10, 20, 250, 170};
    // 100 x 300 with a negative left edge: the longer side is now the vertical one, and
    // coordinates cross zero.
    const Rect tall{-40, 5, 60, 305};
    for (int32_t variant = 1; variant <= shapeVariantCount; ++variant) {
        for (const Rect& rect : {wide, tall}) {
            SCOPED_TRACE(testing::Message()
                         << "variant " << variant << " over " << rect.width() << " x " << rect.height());
            auto shape = laidOutShape(variant, tileSize, rect);
            test::expectGrowingReveal(*shape, rect, false);
        }
    }
}

TEST(ShapeTransition3D, ShadesStayWithinTheLevels) {
    for (int32_t variant = 1; variant <= shapeVariantCount; ++variant) {
        SCOPED_TRACE(testing::Message() << "variant " << variant);
        test::CollectedTriangles collected;
        Ref<RevealShape> shape = collectingShape(variant, collected);
        const ShapeRange range = shape->range();
        // The start must lie below the end, since progress is mapped linearly between them.
        EXPECT_LT(range.start, range.end);
        for (const float step : test::fractionSteps()) {
            collected.triangles.clear();
            // A bare shape takes a position within its own range, not a fraction; step 0 gives the
            // start and step 1 the end.
            shape->render(range.start + (range.end - range.start) * step);
            test::expectLevelsWithinFull(collected.triangles);
        }
        // Before the start nothing shows.
        collected.triangles.clear();
        shape->render(range.start - 1);
        EXPECT_TRUE(collected.triangles.empty());
    }
}

TEST(ShapeTransition3D, PassesEachTriangleReorderedWithAlphaFromTheShade) {
    for (int32_t variant = 1; variant <= shapeVariantCount; ++variant) {
        SCOPED_TRACE(testing::Message() << "variant " << variant);
        test::CollectedTriangles collected;
        Ref<RevealShape> shape = collectingShape(variant, collected);
        const ShapeRange range = shape->range();
        // The middle of the range is where the transition stands at fraction 0.5, drawn below.
        shape->render((range.end - range.start) * 0.5f + range.start);

        auto effect = laidOutShape(variant);
        // A mesh that does not cut triangles keeps them one to one with the collected ones, so
        // they can be paired by index.
        auto mesh = test::wholeMesh();
        test::drawAt(*effect, *mesh, 0.5f);
        const std::vector<TriangleVertices> drawn = test::drawnTriangles(*mesh);
        ASSERT_EQ(drawn.size(), collected.triangles.size());
        ASSERT_FALSE(drawn.empty());
        for (size_t i = 0; i < drawn.size(); ++i) {
            const TriangleVertices& given = collected.triangles[i];
            // A, B, C arrive as A, C, B.
            const Vec3 expected[3] = {given[0], given[2], given[1]};
            for (int k = 0; k < 3; ++k) {
                EXPECT_FLOAT_EQ(drawn[i][k].x, expected[k].x);
                EXPECT_FLOAT_EQ(drawn[i][k].y, expected[k].y);
                // Shade runs opposite to alpha: shade 0 becomes the full level, and a shade at the
                // full level becomes fully transparent.
                EXPECT_FLOAT_EQ(drawn[i][k].z, transitionFullLevel - expected[k].z);
            }
        }
    }
}

TEST(ShapeTransition3D, FixedPointKeepsItsPlaceUnderALargerPlacement) {
    for (int32_t variant = 1; variant <= shapeVariantCount; ++variant) {
        SCOPED_TRACE(testing::Message() << "variant " << variant);
        auto effect = laidOutShape(variant);
        // The shape is made on the first render.
        test::drawAt(*effect, *test::wholeMesh(), 0);
        ASSERT_NE(effect->shape(), nullptr);
        test::expectFixedPointUnderDoublePlacement(*effect, effect->shape()->fixedPoint(), 0.6f);
    }
}

TEST(ShapeTransition3D, VariantsAbove8TakeTheOldPictureAwayBackwards) {
    auto old = laidOutShape(12);
    // 12 - 8 = 4, with the old picture selected by a separate flag.
    EXPECT_EQ(old->variant(), 4);
    EXPECT_TRUE(old->drawsOldPicture);
    auto fresh = laidOutShape(4);
    EXPECT_FALSE(fresh->drawsOldPicture);
    // Reversed, the fractions run from 1 down to 0, so the covered area grows from nothing at 1 to
    // the whole rectangle at 0.
    test::expectGrowingReveal(*old, shapeRect, true);

    auto mesh = test::wholeMesh();
    for (const float fraction : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "fraction " << fraction);
        test::drawAt(*old, *mesh, fraction);
        const std::vector<TriangleVertices> backwards = test::drawnTriangles(*mesh);
        // The old picture at 0.3 must match the new one at 0.7. The first result was copied out
        // beforehand, as both effects draw into the same mesh.
        test::drawAt(*fresh, *mesh, 1 - fraction);
        const std::vector<TriangleVertices> forwards = test::drawnTriangles(*mesh);
        ASSERT_EQ(backwards.size(), forwards.size());
        for (size_t i = 0; i < backwards.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                EXPECT_FLOAT_EQ(backwards[i][k].x, forwards[i][k].x);
                EXPECT_FLOAT_EQ(backwards[i][k].y, forwards[i][k].y);
                EXPECT_FLOAT_EQ(backwards[i][k].z, forwards[i][k].z);
            }
    }
}

TEST(ShapeTransition3D, SizesFromAPageAreKeptInBounds) {
    // Below the smallest tile (as 0 and not a number are), and too large for any tile.
    const float sizes[] = {-50, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    // A negative size, not a number and infinity must all still give a complete, growing reveal
    // for each variant.
    for (const float size : sizes) {
        for (int32_t variant = 1; variant <= shapeVariantCount; ++variant) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << " size " << size);
            auto effect = laidOutShape(variant, size);
            test::expectGrowingReveal(*effect, shapeRect, false);
        }
    }
    // A tiny tile side is read as the smallest tile, and never more tiles than the cap.
    EXPECT_EQ(tileCountAlong(240, 0.01f), static_cast<int32_t>(240 / shapeMinTileSide));
    EXPECT_EQ(tileCountAlong(100000, 1), shapeMaxTilesPerSide);
    // A tile far longer than the side still counts as one, and so does a side of length 0 below;
    // the count does not drop to 0.
    EXPECT_EQ(tileCountAlong(240, 1e30f), 1);
    EXPECT_EQ(tileCountAlong(0, 10), 1);
}

TEST(ShapeTransition3D, EmptyRectangleDrawsNothingButStillEndsTheLayer) {
    // Zero width but a height of 40. The mesh is laid over shapeRect instead, so it still has four
    // cells to visit.
    auto effect = laidOutShape(1, tileSize, Rect{10, 10, 10, 50});
    auto mesh = test::quarteredMesh(shapeRect);
    test::drawAt(*effect, *mesh, 0.5f);
    EXPECT_TRUE(test::drawnTriangles(*mesh).empty());
    // The layer's end still visits every cell.
    EXPECT_EQ(mesh->callsOf(test::CellCall::end).size(), 4u);
}

TEST(ShapeTransition3D, VariantOutOfRangeAsserts) {
    // The nearest values below and above the accepted variants are refused on construction, before
    // any layout.
    EXPECT_ASSERTION(makeRef<ShapeTransition3D>(0, 10.0f), "variant 0");
    EXPECT_ASSERTION(makeRef<ShapeTransition3D>(17, 10.0f), "variant 17");
}

} // namespace
} // namespace zt
