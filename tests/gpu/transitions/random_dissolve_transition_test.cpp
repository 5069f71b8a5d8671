/*
 * Checks that a dissolve turns a seed into one delay per cell, and a progress into a time that is
 * compared with those delays to give each cell's alpha. DissolveScene builds the transition, sets
 * its progress, renders it and reads back the alpha triangles. The tests cover the alpha around
 * one delay, the repeatability of the pattern, both ends of the run, the tiling of the placement
 * and the limits on cell counts.
 */
#include "gpu/transitions/random_dissolve_transition.h"

#include <gtest/gtest.h>

#include "foundation/core/random.h"
#include "gpu/mesh/grid_cell.h"
#include "gpu/transitions/transition_constants.h"
#include "tests/gpu/support/recording_mesh.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::CellCall;
using test::RecordingGridMesh;

// The mesh has a single cell covering 100 x 100, so each drawn dissolve cell comes back as two
// uncut triangles. The mesh is built from lines, which must stay declared before it because
// members are initialized in that order.
struct DissolveScene {
    const float lines[2] = {0, 100};
    Ref<RecordingGridMesh> mesh = makeRef<RecordingGridMesh>(lines, lines);

    Ref<RandomDissolveTransition> make(int32_t columns, int32_t rows, int32_t seed, float spread,
                                       float duration = 1.0f) {
        auto dissolve = makeRef<RandomDissolveTransition>(columns, rows, seed);
        // The spread goes in before the geometry: it bounds the delays, and those can be read only
        // once the geometry is set.
        dissolve->spread = spread;
        dissolve->setGeometry(Rect{0, 0, 100, 100}, duration, 0);
        dissolve->placementRect = Rect{0, 0, 100, 100};
        return dissolve;
    }

    std::vector<TriangleVertices> draw(RandomDissolveTransition& dissolve, float progress) {
        // Without this the triangles of earlier draws would be returned along with the new ones.
        mesh->clearCalls();
        dissolve.setProgress(progress);
        dissolve.render(*mesh);
        return mesh->alphaTrianglesOf(0, 0);
    }
};

// The progress (over a duration of 1) at which the run's time is the given one.
float progressAtTime(const RandomDissolveTransition& dissolve, int32_t time) {
    // Inverts the mapping from progress to time. The added 0.5 aims at the middle of a whole time
    // step, so that rounding to float cannot slip into the neighbouring one.
    const double span = static_cast<double>(dissolve.spread) * dissolveDelayScale + dissolveTimeSpan;
    return static_cast<float>((time + dissolveTimeOffset + 0.5) / span);
}

TEST(RandomDissolveTransition, SingleCellFadesInAfterItsDelay) {
    DissolveScene scene;
    // A seed whose delay leaves room on both sides within the run (T from -255 to 990).
    Ref<RandomDissolveTransition> dissolve;
    // The check for null comes first, so no delay is read before a dissolve exists. The loop stops
    // at the first seed whose delay lies from 300 to 900; then delay - 255 is at least 45 and
    // delay + 30 at most 930, both inside the run.
    for (int32_t seed = 1; !dissolve || dissolve->delay(0, 0) < 300 || dissolve->delay(0, 0) > 900; ++seed)
        dissolve = scene.make(1, 1, seed, 99);
    const int32_t delay = dissolve->delay(0, 0);
    struct Case {
        int32_t time;
        int level; // -1: not drawn
    };
    // The level is time - delay + 255, capped at 255: 100 before the delay gives 155, and 30 after
    // it still gives 255. A level of 0 is not drawn at all.
    const Case cases[] = {
        {delay - 255, -1},                                   // a delay of T + 255 draws nothing yet
        {delay - 254, 1},  {delay - 100, 155}, {delay, 255}, // a delay equal to T draws the cell opaque
        {delay + 30, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time - delay);
        const float progress = progressAtTime(*dissolve, c.time);
        std::vector<TriangleVertices> drawn = scene.draw(*dissolve, progress);
        // Guards the helper's arithmetic: the levels below mean nothing if the run is at another
        // time.
        ASSERT_EQ(dissolve->currentTime(), c.time);
        if (c.level < 0) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        ASSERT_EQ(drawn.size(), 2u);
        for (const TriangleVertices& t : drawn)
            for (const Vec3& v : t) EXPECT_EQ(cellLevelByte(v.z), c.level);
        // Partly transparent cells keep their full size; only the alpha changes.
        EXPECT_NEAR(test::triangleArea(drawn[0]) + test::triangleArea(drawn[1]), 100 * 100, 1e-3);
    }
}

TEST(RandomDissolveTransition, OneSeedGivesOnePattern) {
    DissolveScene scene;
    auto a = scene.make(7, 5, 1234, 80);
    // Whatever else drew from the shared generator in between.
    for (int i = 0; i < 17; ++i) nextSharedRandom();
    auto b = scene.make(7, 5, 1234, 80);
    auto other = scene.make(7, 5, 1235, 80);
    ASSERT_EQ(a->delays().size(), 35u);
    EXPECT_EQ(a->delays(), b->delays());
    EXPECT_NE(a->delays(), other->delays());
    for (int32_t delay : a->delays()) {
        EXPECT_GE(delay, 0);
        // A spread of 80 keeps the delays below 800, ten for each unit of spread.
        EXPECT_LT(delay, 800);
    }
}

TEST(RandomDissolveTransition, HiddenAtTheStartAndOpaqueAtTheEnd) {
    DissolveScene scene;
    for (float spread : {0.0f, dissolveDefaultSpread, 99.0f}) {
        // Progress runs from 0 to the duration, so the end must be reached for lengths such as 0.7
        // that a float cannot hold exactly. A time falling short there would leave the latest
        // cells translucent.
        for (float duration : {1.0f, 0.7f, 3.0f, 1000.5f}) {
            for (int32_t seed : {0, 5, -9}) {
                SCOPED_TRACE(testing::Message() << "spread " << spread << " duration " << duration << " seed " << seed);
                auto dissolve = scene.make(16, 12, seed, spread, duration);
                EXPECT_TRUE(scene.draw(*dissolve, 0).empty());
                const std::vector<TriangleVertices> end = scene.draw(*dissolve, duration);
                ASSERT_EQ(end.size(), 16u * 12 * 2);
                for (const TriangleVertices& t : end)
                    for (const Vec3& v : t) ASSERT_EQ(cellLevelByte(v.z), 255);
            }
        }
    }
}

TEST(RandomDissolveTransition, CellsTileThePlacement) {
    DissolveScene scene;
    auto dissolve = scene.make(3, 2, 1, 10);
    // Replaces the placement set by make while the geometry stays 100 x 100, so the cells must
    // follow the placement. Three columns and two rows over 80 x 60 give cells of about 26.67 x
    // 30.
    dissolve->placementRect = Rect{10, 20, 90, 80};
    const std::vector<TriangleVertices> drawn = scene.draw(*dissolve, 1.0f);
    ASSERT_EQ(drawn.size(), 12u);
    double area = 0;
    for (const TriangleVertices& t : drawn) area += test::triangleArea(t);
    EXPECT_NEAR(area, 80 * 60, 1e-3);
    // The second cell of the first row: (left + cell width, top) to (left + 2 cell widths, top + cell height).
    EXPECT_NEAR(drawn[2][0].x, 10 + 80.0 / 3, 1e-4);
    EXPECT_NEAR(drawn[2][0].y, 20, 1e-4);
    EXPECT_NEAR(drawn[3][1].x, 10 + 160.0 / 3, 1e-4);
    EXPECT_NEAR(drawn[3][1].y, 50, 1e-4);
}

TEST(RandomDissolveTransition, CountsAreHeldToTheirRange) {
    DissolveScene scene;
    // A negative count becomes 0 and one that is too large becomes the maximum. With no columns
    // there are no delays, whatever the number of rows.
    auto none = scene.make(-3, 5000, 4, 0);
    EXPECT_EQ(none->columns(), 0);
    EXPECT_EQ(none->rows(), dissolveMaxCellCount);
    EXPECT_TRUE(none->delays().empty());
    EXPECT_TRUE(scene.draw(*none, 1.0f).empty());
    // The layer still opens and closes the mesh's cell.
    EXPECT_EQ(scene.mesh->callsOf(CellCall::begin).size(), 1u);
    EXPECT_EQ(scene.mesh->callsOf(CellCall::end).size(), 1u);

    auto capped = scene.make(5000, 1, 4, 0);
    EXPECT_EQ(capped->columns(), dissolveMaxCellCount);
    // One row of two triangles per column; at the end of the run no cell is missing.
    EXPECT_EQ(scene.draw(*capped, 1.0f).size(), 2u * dissolveMaxCellCount);
}

TEST(RandomDissolveTransition, DrawsNothingBeforeItsGeometry) {
    DissolveScene scene;
    // Built without the scene's make, which would set the geometry. Rendering in this state is
    // allowed and draws nothing, while asking for a delay asserts.
    auto dissolve = makeRef<RandomDissolveTransition>(2, 2, 1);
    dissolve->render(*scene.mesh);
    EXPECT_TRUE(scene.mesh->callsOf(CellCall::alphaTriangle).empty());
    EXPECT_ASSERTION(dissolve->delay(0, 0), "geometry not set");
}

} // namespace
} // namespace zt
