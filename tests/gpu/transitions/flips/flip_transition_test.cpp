#include "gpu/transitions/flips/flip_transition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "gpu/gpu_constants.h"
#include "gpu/transitions/flips/flip_support.h"
#include "tests/gpu/support/recording_mesh.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::CellCall;
using test::RecordedCall;
using test::RecordingGridMesh;

constexpr Rect page{0, 0, 400, 300};

// Four cells over the page.
Ref<RecordingGridMesh> pageMesh() {
    return test::quarteredMesh(page);
}

// One cell over the page, so that its corners are the page's.
Ref<RecordingGridMesh> oneCellMesh() {
    const float columns[2] = {0, 400};
    const float rows[2] = {0, 300};
    return makeRef<RecordingGridMesh>(columns, rows);
}

Ref<FlipTransition> laidOutFlip(int32_t direction, bool backSide, bool eased, float depthFactor = 1) {
    auto flip = makeRef<FlipTransition>(direction, depthFactor, backSide, eased);
    test::layOut(*flip, page, 0);
    return flip;
}

std::vector<RecordedCall> pictureCalls(const RecordingGridMesh& mesh) {
    return mesh.callsOf(CellCall::shaded3D);
}

TEST(FlipTransition, AtTheStartThePageLiesFlatAtFullBrightness) {
    for (int32_t direction = 1; direction <= 4; ++direction) {
        for (const bool backSide : {false, true}) {
            SCOPED_TRACE(testing::Message() << "direction " << direction << (backSide ? " back side" : ""));
            auto flip = laidOutFlip(direction, backSide, false);
            EXPECT_TRUE(flip->extendsLayerEdges);
            auto mesh = pageMesh();
            test::drawAt(*flip, *mesh, 0);
            const std::vector<RecordedCall> shaded = pictureCalls(*mesh);
            ASSERT_EQ(shaded.size(), 8u);
            for (const RecordedCall& c : shaded)
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(c.positions[i].x, c.texturePoints[i].x);
                    EXPECT_EQ(c.positions[i].y, c.texturePoints[i].y);
                    EXPECT_EQ(c.positions[i].z, 0.0f);
                    EXPECT_EQ(cellLevelByte(c.texturePoints[i].z), 255);
                }
            // Each cell once: its textured, blended batch after the backdrop.
            int textured[2][2] = {};
            for (const RecordedCall& c : mesh->callsOf(CellCall::begin)) {
                if (!c.textured) continue;
                EXPECT_TRUE(c.forceBlend);
                ++textured[c.column][c.row];
            }
            for (const auto& column : textured)
                for (const int count : column) EXPECT_EQ(count, 1);
        }
    }
}

TEST(FlipTransition, AtTheQuarterTurnTheMovingEdgesMeetAtTheCentreAxis) {
    for (int32_t direction = 1; direction <= 4; ++direction) {
        for (const bool backSide : {false, true}) {
            SCOPED_TRACE(testing::Message() << "direction " << direction << (backSide ? " back side" : ""));
            auto flip = laidOutFlip(direction, backSide, false);
            auto mesh = pageMesh();
            test::drawAt(*flip, *mesh, 0.5f);
            const bool aboutVertical = direction <= 2;
            for (const RecordedCall& c : pictureCalls(*mesh))
                for (int i = 0; i < 3; ++i) {
                    if (aboutVertical) {
                        EXPECT_NEAR(c.positions[i].x, 200, 1e-3);
                        EXPECT_EQ(c.positions[i].y, c.texturePoints[i].y);
                    } else {
                        EXPECT_NEAR(c.positions[i].y, 150, 1e-3);
                        EXPECT_EQ(c.positions[i].x, c.texturePoints[i].x);
                    }
                    // Edge-on: k0.
                    EXPECT_EQ(cellLevelByte(c.texturePoints[i].z), 100);
                }
        }
    }
}

// Where the right edge of the page lies at the fraction, turning about the vertical axis.
float rightEdgeAt(FlipTransition& flip, float fraction) {
    auto mesh = oneCellMesh();
    test::drawAt(flip, *mesh, fraction);
    const std::vector<RecordedCall> shaded = pictureCalls(*mesh);
    EXPECT_FALSE(shaded.empty());
    // The first triangle's second corner is the top-right one.
    return shaded.empty() ? 0 : shaded[0].positions[1].x;
}

TEST(FlipTransition, EasedTurnStartsAndEndsSlowly) {
    struct Case {
        float fraction;
        double eased;
    };
    const Case cases[] = {{0, 0},       {0.1f, 0.02},   {0.25f, 0.125}, {0.4f, 0.32}, {0.5f, 0.5},
                          {0.6f, 0.68}, {0.75f, 0.875}, {0.9f, 0.98},   {1, 1}};
    auto eased = laidOutFlip(2, false, true);
    auto linear = laidOutFlip(2, false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fraction " << c.fraction);
        EXPECT_NEAR(flipEase(c.fraction), c.eased, 1e-6);
        // Half the page's width times |cos a| either side of the axis.
        const double expected = 200 + 200 * std::fabs(std::cos(c.eased * std::numbers::pi));
        EXPECT_NEAR(rightEdgeAt(*eased, c.fraction), expected, 1e-2);
    }
    // Near both ends the eased page lies flatter than the plain turn: wider on the page.
    EXPECT_GT(rightEdgeAt(*eased, 0.1f), rightEdgeAt(*linear, 0.1f));
    EXPECT_GT(rightEdgeAt(*eased, 0.9f), rightEdgeAt(*linear, 0.9f));
}

TEST(FlipTransition, DepthsOfTheFrontAndTheBackSidePerDirection) {
    // In units of depthFactor x sin(a) x half the page's extent across the axis, at the low edge
    // (left or top) and the high edge (right or bottom).
    struct Case {
        int32_t direction;
        float fraction;
        double low, high;
    };
    const Case cases[] = {
        // The front: the nearer edge stays in the screen plane, the other recedes.
        {1, 0.25f, 0, 2},
        {1, 0.75f, 2, 0},
        {2, 0.25f, 2, 0},
        {2, 0.75f, 0, 2},
        {3, 0.25f, 0, 2},
        {3, 0.75f, 2, 0},
        {4, 0.25f, 2, 0},
        {4, 0.75f, 0, 2},
        // The back side swings through the screen plane.
        {5, 0.25f, -1, 1},
        {5, 0.75f, 1, -1},
        {6, 0.25f, 1, -1},
        {6, 0.75f, -1, 1},
        {7, 0.25f, -1, 1},
        {7, 0.75f, 1, -1},
        {8, 0.25f, 1, -1},
        {8, 0.75f, -1, 1},
    };
    constexpr float depthFactor = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " at " << c.fraction);
        const bool backSide = c.direction > 4;
        auto flip = laidOutFlip(backSide ? c.direction - 4 : c.direction, backSide, false, depthFactor);
        EXPECT_EQ(flip->direction(), c.direction);
        auto mesh = oneCellMesh();
        test::drawAt(*flip, *mesh, c.fraction);
        const std::vector<RecordedCall> shaded = pictureCalls(*mesh);
        ASSERT_EQ(shaded.size(), 2u);
        const bool aboutVertical = (c.direction - 1) % 4 < 2;
        const double unit = depthFactor * std::sin(std::numbers::pi / 4) * (aboutVertical ? 200 : 150);
        // First triangle: top-left, top-right, bottom-left.
        const Vec3 lowCorner = shaded[0].positions[0];
        const Vec3 highCorner = aboutVertical ? shaded[0].positions[1] : shaded[0].positions[2];
        EXPECT_NEAR(lowCorner.z, c.low * unit, 1e-3);
        EXPECT_NEAR(highCorner.z, c.high * unit, 1e-3);
        // Before and after the quarter turn the page reads the right way round: the low edge of
        // the picture stays on the low side of the axis.
        const double offset = std::cos(std::numbers::pi / 4) * (aboutVertical ? 200 : 150);
        if (aboutVertical) {
            EXPECT_NEAR(lowCorner.x, 200 - offset, 1e-3);
            EXPECT_NEAR(highCorner.x, 200 + offset, 1e-3);
        } else {
            EXPECT_NEAR(lowCorner.y, 150 - offset, 1e-3);
            EXPECT_NEAR(highCorner.y, 150 + offset, 1e-3);
        }
        EXPECT_EQ(cellLevelByte(shaded[0].texturePoints[0].z),
                  static_cast<uint8_t>(std::lround(std::cos(std::numbers::pi / 4) * 155 + 100)));
    }
}

TEST(FlipTransition, BackdropFillsEveryCellAndThePictureOnlyThePlacement) {
    auto flip = laidOutFlip(1, false, false);
    // Only the left column of cells is in the placement.
    flip->placementRect = Rect{0, 0, 200, 300};
    auto mesh = pageMesh();
    test::drawAt(*flip, *mesh, 0.3f);
    const std::vector<RecordedCall> fills = mesh->callsOf(CellCall::fill);
    ASSERT_EQ(fills.size(), 8u);
    double filled[2][2] = {};
    for (const RecordedCall& c : fills) {
        for (const Color color : c.colors) EXPECT_EQ(color, backdropClearColor);
        filled[c.column][c.row] += test::triangleArea(c.positions);
    }
    for (const auto& column : filled)
        for (const double area : column) EXPECT_DOUBLE_EQ(area, 200.0 * 150.0);
    // The backdrop first, each cell in a batch of its own.
    const std::vector<RecordedCall>& calls = mesh->calls();
    const CellCall backdrop[4] = {CellCall::begin, CellCall::fill, CellCall::fill, CellCall::end};
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(calls[i].call, backdrop[i % 4]) << i;
        if (calls[i].call == CellCall::begin) {
            EXPECT_FALSE(calls[i].textured);
            EXPECT_FALSE(calls[i].forceBlend);
        }
    }
    for (const RecordedCall& c : pictureCalls(*mesh)) EXPECT_EQ(c.column, 0);
    EXPECT_EQ(pictureCalls(*mesh).size(), 4u);
}

TEST(FlipTransition, DirectionsOutsideTheEightAssert) {
    EXPECT_ASSERTION(makeRef<FlipTransition>(5, 1.0f, true, false), "direction 9");
    EXPECT_ASSERTION(makeRef<FlipTransition>(0, 1.0f, false, false), "direction 0");
    EXPECT_EQ(makeRef<FlipTransition>(4, 1.0f, true, false)->direction(), 8);
}

} // namespace
} // namespace zt
