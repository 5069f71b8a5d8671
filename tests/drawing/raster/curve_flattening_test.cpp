#include "drawing/raster/curve_flattening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "drawing/drawing_constants.h"

namespace zt {
namespace {

std::vector<Vec2> linesOf(const std::function<void(const LineSink&)>& flatten) {
    std::vector<Vec2> points;
    const LineSink sink{[](void* context, Vec2 p) { static_cast<std::vector<Vec2>*>(context)->push_back(p); }, &points};
    flatten(sink);
    return points;
}

TEST(CurveFlattening, ShortChordIsOneLine) {
    EXPECT_TRUE(isShortChord(1.9f, -1.9f));
    EXPECT_FALSE(isShortChord(2.0f, 0));
    EXPECT_FALSE(isShortChord(0, -2.0f));
    // The control point is never tested: a curve whose ends are close is one line.
    const auto points = linesOf([](const LineSink& s) { flattenQuadratic({0, 0}, {100, 100}, {1, 1}, s); });
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].x, 1);
    EXPECT_EQ(points[0].y, 1);
}

TEST(CurveFlattening, PointsLieOnTheCurveAndEndAtItsEnd) {
    // A quarter circle of radius 100 as a cubic.
    const float k = 55.228475f;
    const Vec2 a{100, 0}, b{100, k}, c{k, 100}, d{0, 100};
    const auto points = linesOf([&](const LineSink& s) { flattenCubic(a, b, c, d, s); });
    ASSERT_GE(points.size(), 64u);
    EXPECT_EQ(points.back().x, d.x);
    EXPECT_EQ(points.back().y, d.y);
    Vec2 previous = a;
    for (const Vec2& p : points) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 100, 0.03) << p.x << ", " << p.y;
        EXPECT_TRUE(isShortChord(p.x - previous.x, p.y - previous.y));
        previous = p;
    }
}

TEST(CurveFlattening, AtMostOneLinePerMinimumInterval) {
    // Far too long to reach the chord tolerance: the parameter interval stops the splitting.
    const auto quadratic = linesOf([](const LineSink& s) { flattenQuadratic({0, 0}, {1e7f, 1e7f}, {2e7f, 0}, s); });
    EXPECT_EQ(quadratic.size(), size_t(1 / minFlatteningInterval));
    const auto cubic = linesOf([](const LineSink& s) { flattenCubic({0, 0}, {1e7f, 0}, {0, 1e7f}, {1e7f, 1e7f}, s); });
    EXPECT_EQ(cubic.size(), size_t(1 / minFlatteningInterval));
    EXPECT_EQ(quadratic.back().x, 2e7f);
}

TEST(CurveFlattening, EvenStepsAlongAStraightCurve) {
    // A quadratic that is straight along x: points at equal parameter steps.
    const auto points = linesOf([](const LineSink& s) { flattenQuadratic({0, 0}, {8, 0}, {16, 0}, s); });
    ASSERT_EQ(points.size(), 16u);
    for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].x, float(i + 1));
}

} // namespace
} // namespace zt
