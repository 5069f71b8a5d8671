/*
 * Checks the arithmetic that times a turning piece, then the box drawing of the shape base class
 * through a subclass that emits one quad. A shape passes its triangles to a sink, so the sink has
 * to be set before rendering. One list collects several renders and is emptied between them, or
 * the corners of an earlier size would fail the next check.
 */
#include "gpu/transitions/shapes/triangle_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/core/ref.h"
#include "gpu/transitions/transition_constants.h"
#include "tests/gpu/transitions/shapes/shape_scene.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(TurnSteps, AreExactAtBothEnds) {
    // A finished turn must draw solid: shade 0 and full extent exactly, not a rounding step off.
    EXPECT_EQ(turnExtent(1), 1.0f);
    // A plain float cosine of a quarter turn comes out near -4e-8, so exact equality fails unless
    // the end is handled on its own.
    EXPECT_EQ(turnCosine(1), 0.0f);
    EXPECT_EQ(turnShade(1), 0.0f);
    EXPECT_EQ(turnShade(2), 0.0f);
    EXPECT_EQ(turnExtent(0), 0.0f);
    EXPECT_EQ(turnShade(0), transitionFullLevel);
    EXPECT_EQ(turnShade(-1), transitionFullLevel);
    // NaN fails every ordered comparison, so it must fall to the unturned side.
    EXPECT_EQ(turnShade(std::numeric_limits<float>::quiet_NaN()), transitionFullLevel);
    EXPECT_FLOAT_EQ(turnExtent(0.5f), static_cast<float>(std::sin(std::numbers::pi / 4)));
    // A third of the quarter turn is 30 degrees, pi / 6.
    EXPECT_FLOAT_EQ(turnShade(1 / 3.0f), transitionFullLevel * static_cast<float>(std::cos(std::numbers::pi / 6)));
}

TEST(TurnSteps, StepProgressHoldsToTheStep) {
    EXPECT_EQ(stepProgress(0.25f, 0.5f, 0.5f), 0.0f);
    // (0.75 - 0.5) / 0.5 = 0.5.
    EXPECT_EQ(stepProgress(0.75f, 0.5f, 0.5f), 0.5f);
    EXPECT_EQ(stepProgress(2, 0.5f, 0.5f), 1.0f);
    EXPECT_EQ(stepProgress(90, 0, 90), 1.0f);
    // A step of no length is a jump at its start.
    EXPECT_EQ(stepProgress(0.4f, 0.5f, 0), 0.0f);
    EXPECT_EQ(stepProgress(0.5f, 0.5f, 0), 1.0f);
}

class QuadShape : public TriangleShape {
public:
    QuadShape()
        : TriangleShape(test::frameOf(test::shapeRect)) {}
    void render(float t) override { emitScaledBox(ShapeBox{0, 0, 100, 50}, t, 1, 7); }
};

TEST(TriangleShape, ScaledBoxesShrinkAboutTheirCentreAndKeepTheirEdgesWhole) {
    auto shape = makeRef<QuadShape>();
    test::CollectedTriangles collected;
    shape->setSink(collected.sink());
    shape->render(0.5f);
    ASSERT_EQ(collected.triangles.size(), 2u);
    for (const TriangleVertices& t : collected.triangles)
        for (const Vec3& v : t) {
            // Half of the half-width 50 is 25, giving 50 - 25 and 50 + 25.
            EXPECT_TRUE(v.x == 25 || v.x == 75) << v.x;
            EXPECT_TRUE(v.y == 0 || v.y == 50) << v.y;
            EXPECT_EQ(v.z, 7);
        }
    collected.triangles.clear();
    shape->render(1);
    for (const TriangleVertices& t : collected.triangles)
        for (const Vec3& v : t) EXPECT_TRUE(v.x == 0 || v.x == 100) << v.x;
    collected.triangles.clear();
    shape->render(0);
    // A box scaled to no width emits nothing, not two flat triangles.
    EXPECT_TRUE(collected.triangles.empty());
}

TEST(TriangleShape, DrawingWithoutASinkAsserts) {
    auto shape = makeRef<QuadShape>();
    EXPECT_ASSERTION(shape->render(1), "without a sink");
}

} // namespace
} // namespace zt
