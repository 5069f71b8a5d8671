/*
 * Checks where a diagonal wipe starts, which way it runs and how far it travels, first through its
 * reported values and then through the area it fills on a recording mesh. Construction from a kind
 * and a corner settles direction, mirroring and which picture is drawn. layOut then turns the
 * rectangle and the feather into offsets and a reach, and drawAt places the front at a fraction of
 * that reach. The filled areas are simple right triangles, so the expected values can be worked
 * out by hand.
 */
#include "gpu/transitions/wipes/diagonal_wipe_transition.h"

#include <gtest/gtest.h>

#include "tests/gpu/transitions/wipes/wipe_scene.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Distances count along x + y, so a full sweep is w + h = 151 long. From the middle, 151 / 2 is
// cut to 75 and the longer side, 151 - 75 = 76, sets the reach. The bottom offset lies the height
// below the top one, 75 - 50 = 25, and mirroring swaps the two.
TEST(DiagonalWipeTransition, ModesOffsetsAndReach) {
    struct Case {
        int32_t kind, corner;
        int32_t width;
        uint8_t mode;
        bool mirrored, drawsOld;
        float topOffset, bottomOffset, reach;
    };
    // Over 101 x 50 (w + h = 151, the middle at 75) and 100 x 50; feather 10 in every reach.
    const Case cases[] = {
        {diagonalFromMiddle, 1, 101, diagonalBothWays, false, true, 75, 25, 76 + 10},
        {diagonalFromMiddle, 2, 101, diagonalBothWays, false, false, 75, 25, 76 + 10},
        {diagonalFromMiddle, 3, 101, diagonalBothWays, true, true, 25, 75, 76 + 10},
        {diagonalFromMiddle, 4, 101, diagonalBothWays, true, false, 25, 75, 76 + 10},
        {diagonalFromMiddle, 1, 100, diagonalBothWays, false, true, 75, 25, 75 + 10},
        {diagonalFromCorner, 1, 101, diagonalForward, false, false, 0, -50, 151 + 10},
        {diagonalFromCorner, 2, 101, diagonalBackward, false, false, 151, 101, 151 + 10},
        {diagonalFromCorner, 3, 101, diagonalForward, true, false, -50, 0, 151 + 10},
        {diagonalFromCorner, 4, 101, diagonalBackward, true, false, 101, 151, 151 + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " corner " << c.corner << " width " << c.width);
        auto diagonal = makeRef<DiagonalWipeTransition>(c.kind, c.corner);
        EXPECT_EQ(diagonal->mode(), c.mode);
        EXPECT_EQ(diagonal->mirrored(), c.mirrored);
        EXPECT_EQ(diagonal->drawsOldPicture, c.drawsOld);
        EXPECT_EQ(diagonal->originFraction().x, 0);
        EXPECT_EQ(diagonal->originFraction().y, 0);
        // The rectangle starts at 5, 7 rather than 0, 0, so offsets that wrongly took in its
        // position would not match the table.
        test::layOut(*diagonal, Rect{5, 7, 5 + c.width, 57}, 10);
        EXPECT_EQ(diagonal->topOffset(), c.topOffset);
        EXPECT_EQ(diagonal->bottomOffset(), c.bottomOffset);
        EXPECT_EQ(diagonal->reach(), c.reach);
    }
}

TEST(DiagonalWipeTransition, SweepsStartAtTheirCorner) {
    const Rect rect{0, 0, 100, 100};
    auto mesh = test::quarteredMesh(rect);
    struct Case {
        int32_t corner;
        int32_t column, row;
    };
    // Corners 1..4: top left, bottom right, bottom left, top right.
    const Case cases[] = {{1, 0, 0}, {2, 1, 1}, {3, 0, 1}, {4, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        auto diagonal = makeRef<DiagonalWipeTransition>(diagonalFromCorner, c.corner);
        // Without a feather the reach is 100 + 100 = 200, so the fraction 0.2 puts the front at
        // 40.
        test::layOut(*diagonal, rect, 0);
        test::drawAt(*diagonal, *mesh, 0.2f);
        // A corner triangle of legs 40: all in the corner's cell.
        double cornerArea = 0;
        for (const TriangleVertices& t : mesh->alphaTrianglesOf(c.column, c.row))
            if (test::isOpaque(t)) cornerArea += test::triangleArea(t);
        EXPECT_NEAR(cornerArea, 40 * 40 / 2.0, 1e-3);
        // The whole opaque area equals that of the one corner, so nothing was drawn in the other
        // three cells.
        EXPECT_NEAR(test::drawnAreas(*mesh).opaque, cornerArea, 1e-3);
    }
}

TEST(DiagonalWipeTransition, SplitsFromTheMiddleLineBothWays) {
    const Rect rect{0, 0, 100, 100};
    auto mesh = test::quarteredMesh(rect);
    // Opening from the line x + y = 100 (top right to bottom left), 20 to each side: the cells
    // at the top left and bottom right only near their inner corners.
    auto diagonal = makeRef<DiagonalWipeTransition>(diagonalFromMiddle, 2);
    test::layOut(*diagonal, rect, 0);
    // The reach is half of 200, so 0.2 puts the front 20 away on both sides, at x + y = 80 and
    // 120.
    test::drawAt(*diagonal, *mesh, 0.2f);
    for (const int32_t cell : {0, 1}) {
        double area = 0;
        for (const TriangleVertices& t : mesh->alphaTrianglesOf(cell, cell)) area += test::triangleArea(t);
        EXPECT_NEAR(area, 20 * 20 / 2.0, 1e-3);
    }
    // What stays uncovered is two corner triangles with legs of 80, leaving 10000 - 6400 = 3600.
    EXPECT_NEAR(test::drawnAreas(*mesh).opaque, 100 * 100 - 2 * (80 * 80 / 2.0), 1e-3);
}

// Corners 0 and 5 lie just outside the valid range 1 to 4, so both ends of the check are
// exercised.
TEST(DiagonalWipeTransition, KindAndCornerAreChecked) {
    EXPECT_ASSERTION(makeRef<DiagonalWipeTransition>(9, 1), "diagonal wipe");
    EXPECT_ASSERTION(makeRef<DiagonalWipeTransition>(diagonalFromCorner, 0), "corner 0");
    EXPECT_ASSERTION(makeRef<DiagonalWipeTransition>(diagonalFromMiddle, 5), "corner 5");
}

} // namespace
} // namespace zt
