/*
 * Checks a two-leaf unfolding around a vertical hinge through the fold point, in its plain and
 * mirrored forms. Each test lays out a fold over shapeRect, draws it at chosen fractions into a
 * recording mesh and examines the triangles that come back. Together they cover the growth of the
 * revealed area, which leaf opens first, the exact mirror relation, the hinge's position and its
 * behaviour under a larger placement.
 */
#include "gpu/transitions/shapes/fold_transition_3d.h"

#include <gtest/gtest.h>

#include <vector>

#include "gpu/transitions/transition_constants.h"
#include "tests/gpu/support/recording_mesh.h"
#include "tests/gpu/transitions/shapes/shape_scene.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::shapeRect;

Ref<FoldTransition3D> laidOutFold(float x, float y, bool mirrored) {
    auto fold = makeRef<FoldTransition3D>(x, y, mirrored);
    test::layOut(*fold, shapeRect, 12);
    return fold;
}

TEST(FoldTransition3D, UnfoldsOverTheWholeRectangleAndNeverShrinks) {
    struct Case {
        float x, y;
        bool mirrored;
    };
    // The uneven point 0.3, 0.7 tells x from y and left from right. The corner points put the
    // hinge on the rectangle's edge, where one leaf has no width, yet the whole area must still be
    // revealed.
    const Case cases[] = {{0.5f, 0.5f, false}, {0.5f, 0.5f, true}, {0.3f, 0.7f, false},
                          {0.3f, 0.7f, true},  {0, 0, false},      {1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fold at " << c.x << ", " << c.y << (c.mirrored ? " mirrored" : ""));
        auto fold = laidOutFold(c.x, c.y, c.mirrored);
        test::expectGrowingReveal(*fold, shapeRect, false);
    }
}

TEST(FoldTransition3D, OpensTheLeafRightOfTheFoldFirstOrTheLeftOneMirrored) {
    // (10 + 250) / 2 = 130, which is also where a fold at 0.5 has its hinge.
    const float middle = (shapeRect.left + shapeRect.right) / 2.0f;
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as given");
        auto fold = laidOutFold(0.5f, 0.5f, mirrored);
        auto mesh = test::wholeMesh();
        // Early enough that just the first leaf shows. The hinge itself counts as part of either
        // side, hence the inclusive comparisons below.
        test::drawAt(*fold, *mesh, 0.25f);
        const std::vector<TriangleVertices> drawn = test::drawnTriangles(*mesh);
        ASSERT_FALSE(drawn.empty());
        for (const TriangleVertices& t : drawn)
            for (const Vec3& v : t) {
                if (mirrored) {
                    EXPECT_LE(v.x, middle);
                } else {
                    EXPECT_GE(v.x, middle);
                }
            }
    }
}

TEST(FoldTransition3D, MirroredFoldKeepsTheOrderAndReflectsX) {
    auto plain = laidOutFold(0.5f, 0.5f, false);
    auto mirrored = laidOutFold(0.5f, 0.5f, true);
    auto mesh = test::wholeMesh();
    test::drawAt(*plain, *mesh, 0.7f);
    const std::vector<TriangleVertices> a = test::drawnTriangles(*mesh);
    test::drawAt(*mirrored, *mesh, 0.7f);
    const std::vector<TriangleVertices> b = test::drawnTriangles(*mesh);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    // Reflecting about the middle is x to 260 - x, so 200 becomes 60 and the hinge at 130 stays
    // put. Both folds share a hinge because the fold point is central.
    const auto across = static_cast<float>(shapeRect.left + shapeRect.right);
    // The plain fold hands on A, C, B; the mirrored one A, B, C.
    const int plainIndex[3] = {0, 2, 1};
    // The index table brings both triangles into the order A, B, C: for k = 1 the plain one is
    // read at slot 2, which holds B. The orders differ because a reflection reverses the sense in
    // which a triangle turns.
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = a[i][plainIndex[k]];
            EXPECT_FLOAT_EQ(b[i][k].x, across - p.x);
            EXPECT_FLOAT_EQ(b[i][k].y, p.y);
            EXPECT_FLOAT_EQ(b[i][k].z, p.z);
        }
}

TEST(FoldTransition3D, KeepsTheFoldPointsFractionsAndLaysTheShapeOutOnce) {
    auto fold = laidOutFold(0.3f, 0.7f, false);
    EXPECT_FLOAT_EQ(fold->foldFraction().x, 0.3f);
    EXPECT_FLOAT_EQ(fold->foldFraction().y, 0.7f);
    EXPECT_FALSE(fold->drawsOldPicture);
    EXPECT_FALSE(fold->extendsLayerEdges);
    auto mesh = test::wholeMesh();
    // The hinge lies on the fold point cut to whole pixels: 10 + 240 x 0.3 = 82.
    test::drawAt(*fold, *mesh, 0.2f);
    // The lower bound alone would also pass if the leaf began further right, so one vertex must
    // lie exactly on the hinge.
    bool onHinge = false;
    for (const TriangleVertices& t : test::drawnTriangles(*mesh))
        for (const Vec3& v : t) {
            EXPECT_GE(v.x, 82.0f);
            onHinge = onHinge || v.x == 82.0f;
        }
    EXPECT_TRUE(onHinge);
}

TEST(FoldTransition3D, FoldPointKeepsItsPlaceUnderALargerPlacement) {
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as given");
        // At 0.2 the first leaf is still opening, while 0.7 is well past the middle of the run.
        for (const float fraction : {0.2f, 0.7f}) {
            auto fold = laidOutFold(0.3f, 0.7f, mirrored);
            test::expectFixedPointUnderDoublePlacement(*fold, fold->foldFraction(), fraction);
        }
    }
}

} // namespace
} // namespace zt
