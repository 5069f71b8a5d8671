#include "gpu/transitions/shapes/tile_shapes.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/gpu/support/recording_mesh.h"
#include "tests/gpu/transitions/shapes/shape_scene.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// The tiles' starts row by row, as parts of the spread.
std::vector<std::vector<float>> startsOf(const TileWaveShape& shape) {
    std::vector<std::vector<float>> starts(shape.rows());
    for (int32_t row = 0; row < shape.rows(); ++row)
        for (int32_t column = 0; column < shape.columns(); ++column) starts[row].push_back(shape.startOf(column, row));
    return starts;
}

// 4 x 3 tiles of 50 pixels.
const ShapeFrame grid{0, 150, 0, 200};

TEST(TileShapes, SpiralRunsRoundTheEdgeAndThenInwards) {
    auto spiral = makeRef<SpiralTilesShape>(grid, 50.0f);
    ASSERT_EQ(spiral->columns(), 4);
    ASSERT_EQ(spiral->rows(), 3);
    // Along the top, down the right, back along the bottom, up the left, then the middle row.
    const int order[3][4] = {{0, 1, 2, 3}, {9, 10, 11, 4}, {8, 7, 6, 5}};
    const auto starts = startsOf(*spiral);
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 4; ++column)
            EXPECT_FLOAT_EQ(starts[row][column], order[row][column] / 11.0f) << column << ", " << row;
}

TEST(TileShapes, WavesStartAtTheirFixedPoint) {
    auto turning = makeRef<TurningTilesShape>(grid, 50.0f);
    const auto diagonal = startsOf(*turning);
    EXPECT_EQ(diagonal[0][0], 0.0f);
    EXPECT_EQ(diagonal[2][3], 1.0f);
    EXPECT_FLOAT_EQ(diagonal[1][2], 3 / 5.0f);
    EXPECT_EQ(turning->fixedPointX(), 0.0f);

    auto ripple = makeRef<ZoomingTilesShape>(grid, 50.0f);
    const auto fromCentre = startsOf(*ripple);
    // The middle row's inner tiles first, the corners last.
    EXPECT_LT(fromCentre[1][1], fromCentre[0][1]);
    EXPECT_LT(fromCentre[0][1], fromCentre[0][0]);
    EXPECT_EQ(fromCentre[0][0], 1.0f);
    EXPECT_EQ(fromCentre[2][3], 1.0f);
    EXPECT_EQ(ripple->fixedPointX(), 0.5f);
    EXPECT_EQ(ripple->fixedPointY(), 0.5f);
}

TEST(TileShapes, BlindsAreStripsAcrossTheFrameTurningTogether) {
    auto across = makeRef<HorizontalBlindsShape>(grid, 30.0f);
    EXPECT_EQ(across->columns(), 1);
    EXPECT_EQ(across->rows(), 5);
    auto down = makeRef<VerticalBlindsShape>(grid, 30.0f);
    EXPECT_EQ(down->columns(), 7);
    EXPECT_EQ(down->rows(), 1);
    EXPECT_EQ(down->range().end, 90.0f);

    // At the full turn the strips cover the frame solid.
    test::CollectedTriangles collected;
    across->setSink(collected.sink());
    across->render(90);
    test::expectSolidCover(collected.triangles, 200.0 * 150.0);
}

} // namespace
} // namespace zt
