/*
 * Renders a strip flip into a recording mesh and compares where the picture's corners land with
 * the texture points they came from. The transition is stateful: two renders at one fraction make
 * up a frame, the first drawing the backdrop and one phase, the second the opposite phase. Tests
 * therefore count renders carefully, because an odd number leaves the strip in mid-frame. The
 * difference between a recorded position and its texture point gives the slide, the rest position
 * and the mirrored floor reflection.
 */
#include "gpu/transitions/flips/strip_flip_transition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "gpu/transitions/flips/flip_support.h"
#include "gpu/transitions/transition_constants.h"
#include "tests/gpu/support/recording_mesh.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::CellCall;
using test::RecordedCall;
using test::RecordingGridMesh;

// The expected numbers below are tied to this size: 400 is the full slide, 300 the floor line, and
// 225 and 75 come from a quarter of the height.
constexpr Rect page{0, 0, 400, 300};

// The defaults leave a pure sideways slide by the whole page width, with no depth or tilt, which
// is what the shift test's formula assumes.
Ref<StripFlipTransition> laidOutStrip(int32_t direction, float depthFactor = 0, float slide = 1, float tilt = 0) {
    auto strip = makeRef<StripFlipTransition>(direction, depthFactor, slide, tilt);
    test::layOut(*strip, page, 0);
    return strip;
}

// One render call of a frame at the fraction.
std::vector<RecordedCall> renderOnce(StripFlipTransition& strip, RecordingGridMesh& mesh, float fraction) {
    // Clearing first limits the result to this one render. The calls are returned as a copy, so a
    // caller can keep them while the same mesh records the next render. Setting the same fraction
    // again does not restart the frame; the tests rely on that to reach the second phase.
    mesh.clearCalls();
    strip.setProgress(fraction);
    strip.render(mesh);
    return mesh.calls();
}

size_t countOf(const std::vector<RecordedCall>& calls, CellCall call) {
    size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const RecordedCall& c : calls) n += c.call == call;
    return n;
}

TEST(StripFlipTransition, OnlyTheFirstRenderOfAFrameDrawsTheBackdrop) {
    auto strip = laidOutStrip(3);
    EXPECT_TRUE(strip->extendsLayerEdges);
    auto mesh = test::quarteredMesh(page);
    // One strip serves both fractions. That works because each pass renders twice, which completes
    // a frame and leaves the strip ready for a first phase again.
    for (const float fraction : {0.1f, 0.6f}) {
        SCOPED_TRACE(testing::Message() << "fraction " << fraction);
        const std::vector<RecordedCall> first = renderOnce(*strip, *mesh, fraction);
        // Two triangles for each of the four mesh cells. The picture itself gives the same count
        // of shaded triangles further down.
        EXPECT_EQ(countOf(first, CellCall::fill), 8u);
        ASSERT_FALSE(first.empty());
        // Just one call may come before the backdrop in the first cell, so the fill lies beneath
        // the picture rather than over it.
        EXPECT_EQ(first[1].call, CellCall::fill);
        const std::vector<RecordedCall> second = renderOnce(*strip, *mesh, fraction);
        EXPECT_EQ(countOf(second, CellCall::fill), 0u);
        EXPECT_EQ(countOf(second, CellCall::shaded3D), 8u);
    }
}

// How far the picture moved along x in the last render: every corner moves alike.
double shiftOf(const std::vector<RecordedCall>& calls) {
    for (const RecordedCall& c : calls)
        if (c.call == CellCall::shaded3D) return c.positions[0].x - c.texturePoints[0].x;
    // This records a failure without leaving the function, so a value must still be returned.
    ADD_FAILURE() << "no picture drawn";
    return 0;
}

TEST(StripFlipTransition, TheTwoRendersOfAFrameDrawOppositePhases) {
    // Direction 1 slides along +x for the picture coming in and -x for the one going out, by the
    // page's width x slide x sin(phase x pi / 2).
    struct Case {
        float fraction;
        double first, second;
    };
    // With phase 0.125 this gives 400 x sin(11.25 degrees), about 78.0; with 0.875 it gives about
    // 392.3.
    const auto along = [](double phase) { return 400 * std::sin(phase * std::numbers::pi / 2); };
    // The two phases of a frame add up to 1 and follow an eased curve: fraction 0.25 gives 0.125
    // and 0.75 gives 0.875. Below one half the first render shifts towards -x, from one half on
    // towards +x, so at 0.25 the shifts are about -392.3 and then 78.0.
    const Case cases[] = {
        {0.0f, -along(1), along(0)},     {0.25f, -along(1 - 0.125), along(0.125)},
        {0.5f, along(0.5), -along(0.5)}, {0.75f, along(0.875), -along(1 - 0.875)},
        {1.0f, along(1), -along(0)},
    };
    auto mesh = test::quarteredMesh(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fraction " << c.fraction);
        // A new strip for each case, because the three renders below end in the middle of a frame
        // and a reused strip would begin the next case with its second phase.
        auto strip = laidOutStrip(1);
        EXPECT_NEAR(shiftOf(renderOnce(*strip, *mesh, c.fraction)), c.first, 1e-3);
        EXPECT_NEAR(shiftOf(renderOnce(*strip, *mesh, c.fraction)), c.second, 1e-3);
        // The next frame starts over with the first phase.
        EXPECT_NEAR(shiftOf(renderOnce(*strip, *mesh, c.fraction)), c.first, 1e-3);
    }
}

TEST(StripFlipTransition, AtRestThePictureIsFlatInPlace) {
    // Depth and tilt are deliberately not zero: at phase 0 neither may move a corner.
    auto strip = laidOutStrip(4, 0.5f, 1, 30);
    auto mesh = test::quarteredMesh(page);
    // This render is spent to get past the first phase, which at fraction 0 is fully slid away.
    // The second render has phase 0, so its corners can be compared exactly.
    renderOnce(*strip, *mesh, 0);
    const std::vector<RecordedCall> second = renderOnce(*strip, *mesh, 0);
    ASSERT_EQ(countOf(second, CellCall::shaded3D), 8u);
    for (const RecordedCall& c : second) {
        if (c.call == CellCall::begin) {
            EXPECT_TRUE(c.textured);
            EXPECT_TRUE(c.forceBlend);
        }
        if (c.call != CellCall::shaded3D) continue;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.positions[i].x, c.texturePoints[i].x);
            EXPECT_EQ(c.positions[i].y, c.texturePoints[i].y);
            EXPECT_EQ(c.positions[i].z, 0.0f);
            // The z of a texture point carries the brightness level, not a depth.
            EXPECT_EQ(cellLevelByte(c.texturePoints[i].z), 255);
        }
    }
}

// Directions 1 and 2 get a reflection, 3 and 4 do not. Depth, slide and tilt are all in play here,
// so the mirroring must hold for a moving picture too.
TEST(StripFlipTransition, PicturesMovingSidewaysAreReflectedInTheFloor) {
    const float bottom = static_cast<float>(page.bottom);
    for (int32_t direction = 1; direction <= 4; ++direction) {
        SCOPED_TRACE(testing::Message() << "direction " << direction);
        auto strip = laidOutStrip(direction, 0.2f, 0.5f, 20);
        auto mesh = test::quarteredMesh(page);
        const std::vector<RecordedCall> calls = renderOnce(*strip, *mesh, 0.3f);
        // Per cell two triangles of the picture; the lower cells two more of the reflection.
        std::vector<RecordedCall> reflected;
        for (const RecordedCall& c : calls) {
            if (c.call != CellCall::shaded3D) continue;
            float lowest = c.positions[0].y, highest = c.positions[0].y;
            for (const Vec3& p : c.positions) lowest = std::min(lowest, p.y), highest = std::max(highest, p.y);
            // Since y grows downwards, a triangle wholly at or below the page's bottom belongs to
            // the reflection. The second condition leaves out one squashed flat onto the bottom
            // line.
            if (lowest >= bottom && highest > bottom) reflected.push_back(c);
        }
        if (direction > 2) {
            EXPECT_EQ(countOf(calls, CellCall::shaded3D), 8u);
            EXPECT_TRUE(reflected.empty());
            continue;
        }
        // Eight triangles of the picture in four cells, plus two of the reflection in each of the
        // two lower cells.
        EXPECT_EQ(countOf(calls, CellCall::shaded3D), 12u);
        ASSERT_EQ(reflected.size(), 4u);
        for (const RecordedCall& c : reflected) {
            EXPECT_EQ(c.row, 1);
            for (int i = 0; i < 3; ++i) {
                const Vec3& source = c.texturePoints[i];
                // The lowest quarter of the picture, mirrored about its bottom.
                EXPECT_GE(source.y, 225.0f);
                // A source at y 225 lands at 600 - 225 = 375, which is 75 below the bottom and has
                // level 0. A source at 300 stays at 300 with level 255.
                EXPECT_FLOAT_EQ(c.positions[i].y, 2 * bottom - source.y);
                // Full brightness at the picture's edge, none a quarter of its height below.
                const float below = c.positions[i].y - bottom;
                EXPECT_NEAR(source.z, 255 * (1 - below / 75), 1e-3);
            }
        }
    }
}

TEST(StripFlipTransition, KeepsItsParametersAndAssertsOutsideFourDirections) {
    auto strip = makeRef<StripFlipTransition>(2, 0.3f, 0.8f, 45);
    EXPECT_EQ(strip->direction(), 2);
    EXPECT_EQ(strip->depthFactor(), 0.3f);
    EXPECT_EQ(strip->slide(), 0.8f);
    // The tilt is given in degrees and kept in radians: 45 becomes pi / 4.
    EXPECT_FLOAT_EQ(strip->tiltAngle(), static_cast<float>(std::numbers::pi / 4));
    // 5 and 0 are the nearest values outside the accepted directions 1 to 4.
    EXPECT_ASSERTION(makeRef<StripFlipTransition>(5, 0.0f, 0.0f, 0.0f), "direction 5");
    EXPECT_ASSERTION(makeRef<StripFlipTransition>(0, 0.0f, 0.0f, 0.0f), "direction 0");
}

} // namespace
} // namespace zt
