/*
 * Checks a mesh that divides an area into cells between column and row lines, and the polygon
 * layer that spreads triangles over those cells. The recording mesh logs every cell's begin, draw
 * and end calls, so order and geometry can be compared without a device. The layer's begin clears
 * earlier pieces, drawing cuts a triangle into the cells, and end passes each cell its pieces as
 * triangle fans between that cell's own begin and end. A mesh makes its cells on request and its
 * one polygon layer is shared by all callers.
 */
#include "gpu/mesh/grid_mesh.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "gpu/mesh/grid_polygon_layer.h"
#include "tests/gpu/support/recording_mesh.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::CellCall;
using test::RecordedCall;
using test::RecordingGridMesh;

bool sameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(GridMesh, CellsAreMadeOnceOverTheirLinesCutTowardZero) {
    // Cutting toward zero moves a negative line to the right: -1.7 becomes -1, where rounding down
    // would give -2. Positive lines such as 10.6 move left, to 10.
    const float columns[3] = {-1.7f, 10.6f, 20.2f};
    const float rows[2] = {0.9f, 30.99f};
    auto mesh = makeRef<RecordingGridMesh>(columns, rows);
    EXPECT_EQ(mesh->columnCount(), 2);
    EXPECT_EQ(mesh->rowCount(), 1);
    // Setting lines makes no cells. The three requests that follow create two, because the
    // repeated one returns the existing cell.
    EXPECT_EQ(mesh->createdCellCount(), 0);
    GridCell* cell = mesh->cell(1, 0);
    EXPECT_TRUE(sameRect(cell->rect(), Rect{10, 0, 20, 30}));
    EXPECT_TRUE(sameRect(mesh->cell(0, 0)->rect(), Rect{-1, 0, 10, 30}));
    EXPECT_EQ(cell->column(), 1);
    EXPECT_EQ(cell->mesh(), mesh.get());
    EXPECT_EQ(mesh->cell(1, 0), cell);
    EXPECT_EQ(mesh->createdCellCount(), 2);
    EXPECT_TRUE(sameRect(mesh->bounds(), Rect{-1, 0, 20, 30}));

    // New lines release the cells; the next request makes a new one.
    const float wide[2] = {0, 100};
    mesh->setLines(wide, rows);
    EXPECT_EQ(mesh->columnCount(), 1);
    EXPECT_TRUE(sameRect(mesh->cell(0, 0)->rect(), Rect{0, 0, 100, 30}));
    // The count covers the mesh's whole life: two cells from before the new lines and one after.
    EXPECT_EQ(mesh->createdCellCount(), 3);
}

TEST(GridMesh, CellIndexOutOfRangeAsserts) {
    const float columns[3] = {0, 10, 20};
    const float rows[2] = {0, 10};
    auto mesh = makeRef<RecordingGridMesh>(columns, rows);
    // Two columns and one row allow columns 0 and 1 and row 0. Each index is tried just below and
    // just past its range.
    EXPECT_ASSERTION(mesh->cell(-1, 0), "out of range");
    EXPECT_ASSERTION(mesh->cell(2, 0), "out of range");
    EXPECT_ASSERTION(mesh->cell(0, 1), "out of range");
    EXPECT_ASSERTION(mesh->cell(0, -1), "out of range");
}

TEST(GridMesh, BoundsWithoutRowsAreEmpty) {
    const float columns[3] = {0, 10, 20};
    // Cells lie between lines, so one line makes no row. The bounds are then empty even though the
    // columns span 20.
    const float oneRowLine[1] = {5};
    auto mesh = makeRef<RecordingGridMesh>(columns, oneRowLine);
    EXPECT_EQ(mesh->rowCount(), 0);
    EXPECT_TRUE(mesh->bounds().isEmpty());
    EXPECT_ASSERTION(mesh->cell(0, 0), "out of range");
}

TEST(GridPolygonLayer, DrawsEveryCellsPiecesAsFansRowByRow) {
    const float columns[3] = {0, 10, 20};
    const float rows[3] = {0, 10, 20};
    auto mesh = makeRef<RecordingGridMesh>(columns, rows);
    GridPolygonLayer* layer = mesh->polygonLayer();
    EXPECT_EQ(mesh->polygonLayer(), layer);
    EXPECT_TRUE(sameRect(layer->rect(), Rect{0, 0, 20, 20}));
    EXPECT_EQ(layer->mesh(), mesh.get());

    // Over the top two cells only; the bottom row gets its begin and end with nothing between.
    layer->begin(true, false);
    // The sloping side meets x = 10 at y = 5. The left cell gets a four-point piece and the right
    // cell a triangle.
    layer->drawAlphaTriangle({Vec3{2, 2, 255}, Vec3{18, 2, 255}, Vec3{2, 8, 255}});
    layer->end();

    // All four cells must be opened, left to right and then down, including the bottom two that
    // have nothing to draw.
    std::vector<std::pair<int32_t, int32_t>> opened;
    for (const RecordedCall& c : mesh->calls()) {
        if (c.call != CellCall::begin) continue;
        opened.emplace_back(c.column, c.row);
        EXPECT_TRUE(c.textured);
        EXPECT_FALSE(c.forceBlend);
    }
    const std::vector<std::pair<int32_t, int32_t>> order{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    EXPECT_EQ(opened, order);
    EXPECT_EQ(mesh->callsOf(CellCall::end).size(), 4u);
    // begin, the cell's fans, end: each cell's draws sit inside its own pair.
    int32_t open = -1;
    // The variable open holds the index of the cell whose begin came last, or -1 between pairs. A
    // triangle sent to another cell, or outside a pair, therefore fails the comparison.
    for (const RecordedCall& c : mesh->calls()) {
        const int32_t index = c.row * 2 + c.column;
        if (c.call == CellCall::begin) open = index;
        if (c.call == CellCall::alphaTriangle) {
            EXPECT_EQ(index, open);
        }
        if (c.call == CellCall::end) open = -1;
    }

    // The pieces must add up to the whole triangle with nothing lost or drawn twice: 36 on the
    // left and 12 on the right make 48. The level 255 is the same at all corners, so cutting must
    // not change it.
    double area = 0;
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t column = 0; column < 2; ++column)
            for (const TriangleVertices& t : mesh->alphaTrianglesOf(column, row)) {
                area += test::triangleArea(t);
                for (const Vec3& v : t) EXPECT_EQ(v.z, 255);
            }
    EXPECT_NEAR(area, 16 * 6 / 2.0, 1e-4);
    EXPECT_TRUE(mesh->alphaTrianglesOf(0, 1).empty());
    // A four-point piece becomes a fan of two triangles around its first point.
    const std::vector<TriangleVertices> left = mesh->alphaTrianglesOf(0, 0);
    ASSERT_EQ(left.size(), 2u);
    // With the points numbered 0 to 3, the fan is (0, 1, 2) and (0, 2, 3). The two triangles share
    // point 0, and the third corner of the first is the second corner of the next.
    EXPECT_EQ(left[0][0].x, left[1][0].x);
    EXPECT_EQ(left[0][0].y, left[1][0].y);
    EXPECT_EQ(left[0][2].x, left[1][1].x);
    EXPECT_EQ(left[0][2].y, left[1][1].y);
}

TEST(GridPolygonLayer, BeginDropsPiecesNotDrawnYet) {
    const float lines[2] = {0, 10};
    auto mesh = makeRef<RecordingGridMesh>(lines, lines);
    GridPolygonLayer* layer = mesh->polygonLayer();
    // Drawing before begin is accepted and leaves pieces in the slicer. The begin that follows has
    // to clear them, or they would be drawn with the new pass.
    layer->drawAlphaTriangle({Vec3{1, 1, 0}, Vec3{9, 1, 0}, Vec3{1, 9, 0}});
    layer->begin(true, false);
    layer->end();
    EXPECT_TRUE(mesh->callsOf(CellCall::alphaTriangle).empty());
    EXPECT_EQ(layer->slicer().pieces(0, 0).vertexCount, 0);
}

TEST(GridPolygonLayer, TakesAlphaTrianglesOnly) {
    const float lines[2] = {0, 10};
    auto mesh = makeRef<RecordingGridMesh>(lines, lines);
    GridPolygonLayer* layer = mesh->polygonLayer();
    // Zeroed arguments are enough, since these calls assert whatever they are given.
    const TriangleVertices t{};
    const TriangleColors colors{};
    EXPECT_ASSERTION(layer->fillTriangle(t, colors), "fillTriangle");
    EXPECT_ASSERTION(layer->drawShadedTriangle(t, t), "drawShadedTriangle");
    EXPECT_ASSERTION(layer->fillTriangle3D(t, colors), "fillTriangle3D");
    EXPECT_ASSERTION(layer->drawShadedTriangle3D(t, t), "drawShadedTriangle3D");
    EXPECT_ASSERTION(makeRef<GridPolygonLayer>(nullptr), "without a mesh");
}

TEST(GridCell, LevelByteIsTheIntegerPartHeldToAByte) {
    EXPECT_EQ(cellLevelByte(127.5f), 127);
    EXPECT_EQ(cellLevelByte(255.0f), 255);
    // Values outside a byte are held at its ends rather than wrapped; 300 would otherwise turn
    // into 44.
    EXPECT_EQ(cellLevelByte(300.0f), 255);
    EXPECT_EQ(cellLevelByte(-3.0f), 0);
    // NaN fails every ordered comparison, and converting it to an integer is undefined in C++, so
    // it needs a defined result of its own.
    EXPECT_EQ(cellLevelByte(std::numeric_limits<float>::quiet_NaN()), 0);
}

} // namespace
} // namespace zt
