/*
 * Renders a cross fade into a mesh that records its calls, then checks the recorded triangles:
 * their level for a given progress, their corners, and their total area when the placement spans
 * several cells. Geometry, placement and progress are set before each first render.
 */
#include "gpu/transitions/cross_fade_transition.h"

#include <gtest/gtest.h>

#include "gpu/mesh/grid_cell.h"
#include "tests/gpu/support/recording_mesh.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::CellCall;
using test::RecordingGridMesh;

TEST(CrossFadeTransition, DrawsThePlacementAtTheFractionsLevel) {
    const float columns[2] = {0, 100};
    const float rows[2] = {0, 50};
    auto mesh = makeRef<RecordingGridMesh>(columns, rows);
    auto fade = makeRef<CrossFadeTransition>();
    EXPECT_TRUE(fade->isCrossFade);
    fade->setGeometry(Rect{0, 0, 100, 50}, 2.0f, 0);
    fade->placementRect = Rect{0, 0, 100, 50};
    struct Case {
        float progress;
        uint8_t level;
    };
    // The level is progress over the range of 2, times 255, cut to a whole number: 1.0 gives 127.5
    // and so 127, 0.5 gives 63. The values go up and down to show that earlier progress leaves no
    // trace.
    for (const Case& c : {Case{1.0f, 127}, Case{0.0f, 0}, Case{2.0f, 255}, Case{0.5f, 63}}) {
        SCOPED_TRACE(c.progress);
        mesh->clearCalls();
        fade->setProgress(c.progress);
        fade->render(*mesh);
        const std::vector<TriangleVertices> drawn = mesh->alphaTrianglesOf(0, 0);
        ASSERT_EQ(drawn.size(), 2u);
        for (const TriangleVertices& t : drawn)
            for (const Vec3& v : t) EXPECT_EQ(cellLevelByte(v.z), c.level);
    }
    // These are the triangles of the last case. Only x and y are compared, since the 255 below is
    // not that case's level. Both triangles share the diagonal and wind the same way.
    const std::vector<TriangleVertices> drawn = mesh->alphaTrianglesOf(0, 0);
    const TriangleVertices first{Vec3{0, 0, 255}, Vec3{100, 0, 255}, Vec3{0, 50, 255}};
    const TriangleVertices second{Vec3{100, 50, 255}, Vec3{0, 50, 255}, Vec3{100, 0, 255}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(drawn[0][i].x, first[i].x);
        EXPECT_EQ(drawn[0][i].y, first[i].y);
        EXPECT_EQ(drawn[1][i].x, second[i].x);
        EXPECT_EQ(drawn[1][i].y, second[i].y);
    }
}

TEST(CrossFadeTransition, CoversThePlacementAcrossCells) {
    const float columns[3] = {0, 60, 120};
    const float rows[3] = {0, 40, 80};
    auto mesh = makeRef<RecordingGridMesh>(columns, rows);
    auto fade = makeRef<CrossFadeTransition>();
    fade->setGeometry(Rect{0, 0, 120, 80}, 1.0f, 0);
    fade->placementRect = Rect{10, 10, 110, 70};
    fade->setProgress(1.0f);
    fade->render(*mesh);
    double area = 0;
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t column = 0; column < 2; ++column)
            for (const TriangleVertices& t : mesh->alphaTrianglesOf(column, row)) area += test::triangleArea(t);
    // The placement covers 50 x 30 of each of the four cells, 4 * 1500 = 6000 in all; a gap
    // between the pieces would lower the sum.
    EXPECT_NEAR(area, 100 * 60, 1e-3);
    EXPECT_EQ(mesh->callsOf(CellCall::begin).size(), 4u);
}

} // namespace
} // namespace zt
