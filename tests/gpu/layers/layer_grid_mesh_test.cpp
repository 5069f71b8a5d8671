/*
 * Draws single triangles through one layer cell and reads back the vertices that the null device
 * recorded. The fixture places the layer at (100, 50), so screen positions and texture coordinates
 * differ and a mix-up of the two shows. Each drawing test puts its triangle between begin and end,
 * then decodes the last draw with lastDraw, asking for one coordinate set after a textured begin
 * and for none after a fill.
 */
#include "gpu/layers/layer_grid_mesh.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "gpu/context/vertex_batch.h"
#include "gpu/gpu_constants.h"
#include "tests/gpu/layers/layer_fixture.h"

namespace zt {
namespace {

class Cells : public test::Layer {
protected:
    void SetUp() override {
        Layer::SetUp();
        // The rect is 256 by 256, already a power of two, so the acquired texture has the very
        // side that the expected coordinates are divided by. It is set before acquireTargets
        // because the texture's size follows from it.
        pair->setRect({100, 50, 356, 306});
        pair->setClip({0, 0, 640, 480});
        pair->acquireTargets(false);
        cell = pair->mesh()->cell(0, 0);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(pair->target(0)->textureWidth(), 256);
    }
    GridCell* cell = nullptr;
};

constexpr float side = 256;

TEST_F(Cells, OnlyCoordinatesOnTheLeftAndTopEdgesMoveInward) {
    const size_t before = device().draws.size();
    cell->begin(true, false);
    // The first vertex lies on the left edge (x 100) and the second on the top edge (y 50), so
    // only those two values become layerEdgeEpsilon. The third is one pixel below the top and
    // keeps (150 - 100, 51 - 50) / 256. The levels 128, 200.7 and 300 become the alpha bytes 0x80,
    // 0xC8 and 0xFF.
    cell->drawAlphaTriangle({Vec3{100, 60, 128}, Vec3{101, 50, 200.7f}, Vec3{150, 51, 300}});
    cell->end();
    ASSERT_EQ(device().draws.size(), before + 1);
    const auto drawn = lastDraw(1);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_FLOAT_EQ(drawn[0].uv.x, layerEdgeEpsilon / side);
    EXPECT_FLOAT_EQ(drawn[0].uv.y, 10 / side);
    EXPECT_FLOAT_EQ(drawn[1].uv.x, 1 / side);
    EXPECT_FLOAT_EQ(drawn[1].uv.y, layerEdgeEpsilon / side);
    EXPECT_FLOAT_EQ(drawn[2].uv.x, 50 / side);
    EXPECT_FLOAT_EQ(drawn[2].uv.y, 1 / side);
    // White with the levels as bytes, at depth 0.
    EXPECT_EQ(drawn[0].colour, 0x80FFFFFFu);
    EXPECT_EQ(drawn[1].colour, 0xC8FFFFFFu);
    EXPECT_EQ(drawn[2].colour, 0xFFFFFFFFu);
    EXPECT_EQ(drawn[0].p.x, 100);
    EXPECT_EQ(drawn[0].p.y, 60);
    for (const auto& v : drawn) EXPECT_EQ(v.p.z, 0);
}

TEST_F(Cells, ShadedTrianglesAreGreyedByBrightness) {
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own);
        // These points give the texture coordinates and the brightness, while the second triangle
        // gives the positions. A brightness of 128.9 is cut to 128, the grey 0x80, and -3 is held
        // at 0, which is black; alpha stays full.
        const TriangleVertices points{Vec3{100, 50, 255}, Vec3{356, 50, 128.9f}, Vec3{100, 306, -3}};
        const TriangleVertices at{Vec3{1, 2, 5}, Vec3{11, 2, 6}, Vec3{1, 12, 7}};
        cell->begin(true, false);
        if (own)
            cell->drawShadedTriangle3D(points, at);
        else
            cell->drawShadedTriangle(points, at);
        cell->end();
        const auto drawn = lastDraw(1);
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_EQ(drawn[0].colour, 0xFFFFFFFFu);
        EXPECT_EQ(drawn[1].colour, 0xFF808080u);
        EXPECT_EQ(drawn[2].colour, 0xFF000000u);
        // No edge offset here.
        EXPECT_FLOAT_EQ(drawn[0].uv.x, 0);
        EXPECT_FLOAT_EQ(drawn[1].uv.x, 1);
        EXPECT_FLOAT_EQ(drawn[2].uv.y, 1);
        EXPECT_EQ(drawn[1].p.x, 11);
        // Just the 3D variant passes the depth of the position on; the other draws at depth 0.
        EXPECT_EQ(drawn[2].p.z, own ? 7 : 0);
    }
}

TEST_F(Cells, FillsAreUntexturedWithTheGivenColours) {
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own);
        const TriangleVertices at{Vec3{1, 2, 5}, Vec3{11, 2, 6}, Vec3{1, 12, 7}};
        const TriangleColors colours{0xFF112233u, 0x80445566u, 0x00778899u};
        cell->begin(false, true);
        ASSERT_NE(static_cast<LayerGridCell*>(cell)->batch(), nullptr);
        EXPECT_EQ(static_cast<LayerGridCell*>(cell)->batch()->textureCount(), 0);
        EXPECT_TRUE(static_cast<LayerGridCell*>(cell)->batch()->vertexAlpha);
        if (own)
            cell->fillTriangle3D(at, colours);
        else
            cell->fillTriangle(at, colours);
        cell->end();
        const auto drawn = lastDraw(0);
        ASSERT_EQ(drawn.size(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(drawn[i].colour, colours[i]);
        EXPECT_EQ(drawn[0].p.z, own ? 5 : 0);
    }
}

TEST_F(Cells, BeginTwiceAndEndWithoutBeginAssert) {
    cell->begin(true, false);
    // The refused second begin leaves the first one open, so the next end still succeeds and the
    // one after it asserts.
    EXPECT_THROW(cell->begin(true, false), AssertionFailure);
    cell->end();
    EXPECT_THROW(cell->end(), AssertionFailure);
}

} // namespace
} // namespace zt
