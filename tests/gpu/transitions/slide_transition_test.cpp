/*
 * Draws the slide and push effects onto a recording mesh of two cells and compares the recorded
 * triangles with the shift expected for a direction and a progress. The scene lays an effect out,
 * sets its progress and renders it; the shift check then reads the shaded calls back from the
 * mesh. The last test goes on from a drawn push to check that reversing swaps the direction and
 * mirrors the progress.
 */
#include "gpu/transitions/slide_transition.h"

#include <gtest/gtest.h>

#include "gpu/mesh/grid_cell.h"
#include "gpu/transitions/push_transition.h"
#include "tests/gpu/support/recording_mesh.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::CellCall;
using test::RecordedCall;
using test::RecordingGridMesh;

// Two cells side by side over a 400 x 300 area.
struct SlideScene {
    const float columns[3] = {0, 200, 400};
    const float rows[2] = {0, 300};
    Ref<RecordingGridMesh> mesh = makeRef<RecordingGridMesh>(columns, rows);

    template <typename T> void draw(T& effect, float progress) {
        // A duration of 1 makes the progress equal to the fraction of the run. The layout has to
        // come before setProgress, as laying out starts the run over.
        effect.setGeometry(Rect{0, 0, 400, 300}, 1.0f, 0);
        effect.placementRect = Rect{0, 0, 400, 300};
        effect.setProgress(progress);
        // The mesh is shared by several draws in a test; without this the calls of an earlier
        // effect would be checked against the new shift.
        mesh->clearCalls();
        effect.render(*mesh);
    }
};

// Every shaded triangle is drawn at its texture points moved by (dx, dy), at full brightness.
void expectShift(const RecordingGridMesh& mesh, float dx, float dy) {
    const std::vector<RecordedCall> shaded = mesh.callsOf(CellCall::shaded);
    // An empty recording would pass the loop below without checking anything.
    ASSERT_FALSE(shaded.empty());
    for (const RecordedCall& c : shaded) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.positions[i].x, c.texturePoints[i].x + dx);
            EXPECT_EQ(c.positions[i].y, c.texturePoints[i].y + dy);
            // The z of a texture point carries the brightness level, not a depth.
            EXPECT_EQ(cellLevelByte(c.texturePoints[i].z), 255);
        }
    }
}

TEST(SlideTransition, MovesEveryCellByTheDirectionsOffset) {
    struct Case {
        int32_t direction;
        float progress;
        float dx, dy;
    };
    // The shift is the part of the run still to go times the area's size: from the left at 0.75 it
    // is -(1 - 0.75) x 400 = -100. At progress 1 the picture rests in place.
    const Case cases[] = {
        {slideFromRight, 0.25f, 300, 0}, // 300 px right of its place on a 400-wide area
        {slideFromRight, 0.0f, 400, 0},  {slideFromLeft, 0.0f, -400, 0},  {slideFromLeft, 0.75f, -100, 0},
        {slideFromTop, 0.5f, 0, -150},   {slideFromBottom, 0.0f, 0, 300}, {slideFromBottom, 1.0f, 0, 0},
        {slideFromLeft, 1.0f, 0, 0},
    };
    SlideScene scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " at " << c.progress);
        auto slide = makeRef<SlideTransition>(c.direction);
        EXPECT_TRUE(slide->extendsLayerEdges);
        EXPECT_FALSE(slide->drawsOldPicture);
        scene.draw(*slide, c.progress);
        expectShift(*scene.mesh, c.dx, c.dy);
    }
}

TEST(SlideTransition, DrawsEachCellAsTwoTrianglesInItsOwnBatch) {
    SlideScene scene;
    auto slide = makeRef<SlideTransition>(slideFromLeft);
    scene.draw(*slide, 0.5f);
    const std::vector<RecordedCall>& calls = scene.mesh->calls();
    // Two cells of four calls each: begin, two shaded triangles, end. So i / 4 is the cell's
    // column and i % 4 the place in the pattern.
    ASSERT_EQ(calls.size(), 8u);
    const CellCall pattern[4] = {CellCall::begin, CellCall::shaded, CellCall::shaded, CellCall::end};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].call, pattern[i % 4]) << i;
        EXPECT_EQ(calls[i].column, static_cast<int32_t>(i / 4));
    }
    EXPECT_TRUE(calls[0].textured);
    EXPECT_FALSE(calls[0].forceBlend);
    // The second cell: (left, top), (right, top), (left, bottom), then (right, bottom), (left, bottom), (right, top).
    const TriangleVertices& first = calls[5].texturePoints;
    const TriangleVertices& second = calls[6].texturePoints;
    EXPECT_EQ(first[0].x, 200);
    EXPECT_EQ(first[1].x, 400);
    EXPECT_EQ(first[2].y, 300);
    EXPECT_EQ(second[0].x, 400);
    EXPECT_EQ(second[0].y, 300);
    EXPECT_EQ(second[2].y, 0);
}

TEST(SlideTransition, OnlyTheVisiblePartOfEachCellIsDrawn) {
    SlideScene scene;
    // The clip covers part of the first cell only; the area the offset is taken from is the clip.
    scene.mesh->setClip(Rect{50, 100, 150, 200});
    auto slide = makeRef<SlideTransition>(slideFromRight);
    // Half of the clip's width of 100 gives the shift of 50; the full area's 400 would give 200.
    scene.draw(*slide, 0.5f);
    // The second cell starts at x = 200, past the clip's right edge at 150, so not even an empty
    // batch is opened for it.
    EXPECT_EQ(scene.mesh->callsOf(CellCall::begin).size(), 1u);
    expectShift(*scene.mesh, 50, 0);
    for (const RecordedCall& c : scene.mesh->callsOf(CellCall::shaded))
        for (const Vec3& p : c.texturePoints) {
            EXPECT_TRUE(p.x == 50 || p.x == 150);
            EXPECT_TRUE(p.y == 100 || p.y == 200);
        }
}

TEST(SlideTransition, DirectionOutsideTheFourAsserts) {
    // 0 and 5 are the nearest values on either side of the directions 1 to 4.
    EXPECT_ASSERTION(makeRef<SlideTransition>(0), "out of range");
    EXPECT_ASSERTION(makeRef<PushTransition>(5), "out of range");
}

TEST(PushTransition, ReverseRunsBackFromTheOtherSide) {
    SlideScene scene;
    auto push = makeRef<PushTransition>(slideFromLeft);
    EXPECT_TRUE(push->extendsLayerEdges);
    scene.draw(*push, 0.25f);
    expectShift(*scene.mesh, -300, 0);

    push->reverse();
    EXPECT_EQ(push->progress(), 0.75f);
    EXPECT_EQ(push->direction(), slideFromRight);
    // Rendered directly, because scene.draw() would set the progress again and hide what reverse()
    // left behind.
    scene.mesh->clearCalls();
    push->render(*scene.mesh);
    // The old picture leaves on the right as the new one comes in from the left.
    expectShift(*scene.mesh, 100, 0);

    push->reverse();
    EXPECT_EQ(push->progress(), 0.25f);
    EXPECT_EQ(push->direction(), slideFromLeft);
    // Directions reverse in pairs, 1 with 2 and 3 with 4, so a second reverse() restores the
    // first.
    const int32_t pairs[4][2] = {{1, 2}, {2, 1}, {3, 4}, {4, 3}};
    for (const auto& pair : pairs) {
        auto p = makeRef<PushTransition>(pair[0]);
        p->reverse();
        EXPECT_EQ(p->direction(), pair[1]);
    }
}

} // namespace
} // namespace zt
