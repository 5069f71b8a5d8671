// The rasterizer against the plain reference sampler of coverage.h on polygons: equal coverage,
// pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "drawing/raster/rasterizer.h"
#include "tests/drawing/raster/coverage.h"

namespace zt {
namespace {

using test::CoverageGrid;
using test::Figure;
using test::fillCoverage;
using test::pathOfFigures;
using test::referenceCoverage;

class ReferenceTest : public ::testing::Test {
protected:
    void expectReference(const std::vector<Figure>& figures, int32_t width, int32_t height) {
        for (bool evenOdd : {false, true}) {
            SCOPED_TRACE(evenOdd ? "even-odd" : "non-zero");
            const CoverageGrid ours = fillCoverage(*rasterizer, pathOfFigures(figures), evenOdd, width, height);
            const CoverageGrid reference = referenceCoverage(figures, evenOdd, width, height);
            EXPECT_EQ(ours, reference);
        }
    }
    Ref<Rasterizer> rasterizer = Rasterizer::create();
};

Figure randomPolygon(std::mt19937& random, int32_t points, float low, float high) {
    std::uniform_real_distribution<float> coordinate(low, high);
    Figure figure;
    for (int32_t i = 0; i < points; ++i) figure.push_back({coordinate(random), coordinate(random)});
    return figure;
}

TEST_F(ReferenceTest, RandomSelfIntersectingPolygons) {
    std::mt19937 random(20240611);
    for (int32_t round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<Figure> figures;
        const int32_t figureCount = 1 + round % 3;
        for (int32_t f = 0; f < figureCount; ++f)
            figures.push_back(randomPolygon(random, 3 + (round * 7 + f) % 25, -8, 40));
        expectReference(figures, 33, 27);
    }
}

TEST_F(ReferenceTest, CoordinatesFarOffTheTarget) {
    std::mt19937 random(7);
    const float ranges[] = {1e3f, 1e5f, 1e7f, 3e7f};
    for (int32_t round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const float range = ranges[round % 4];
        Figure figure = randomPolygon(random, 4 + round % 9, -range, range);
        // Some points near the target, so that long edges cross it at steep and flat angles.
        figure.push_back({float(round % 20), float(round % 13)});
        expectReference({figure}, 24, 20);
    }
}

TEST_F(ReferenceTest, InversionsPerSubScanline) {
    // k bow ties side by side: their diagonals cross at the same height, so at that sub-scanline k
    // pairs of crossings come out of order: 1 to 4 take the shaker sort, more the full sort.
    for (int32_t k : {1, 2, 3, 4, 5, 9, 16}) {
        SCOPED_TRACE(k);
        std::vector<Figure> figures;
        for (int32_t i = 0; i < k; ++i) {
            const float x = 3.3f * i + 0.4f;
            figures.push_back({{x, 0.7f}, {x + 3, 0.7f}, {x, 10.3f}, {x + 3, 10.3f}});
        }
        expectReference(figures, 56, 12);
    }
    // A star whose edges cross each other at many heights.
    Figure star;
    for (int32_t i = 0; i < 31; ++i) {
        const double angle = 2 * std::numbers::pi * (i * 13 % 31) / 31;
        star.push_back({float(20 + 19 * std::cos(angle)), float(20 + 19 * std::sin(angle))});
    }
    expectReference({star}, 40, 40);
}

TEST_F(ReferenceTest, ChainsOfShortLinesPassingEachOther) {
    // Curves become chains of lines a sub-scanline or a few long, which the sweep follows from
    // line to line within a row; here two such chains wind across each other and across a third.
    for (int32_t round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        Figure waves;
        for (int32_t i = 0; i <= 90; ++i)
            waves.push_back({float(4 + 12 * std::sin(i * 0.21 + round) + i * 0.05 * round), float(1 + i * 0.3)});
        for (int32_t i = 90; i >= 0; --i)
            waves.push_back({float(20 + 14 * std::cos(i * 0.17 * (round + 1))), float(1 + i * 0.3)});
        Figure slant{{1, 2}, {31, 25.5f}, {29.7f, 28}, {0.5f, 4}};
        expectReference({waves, slant}, 34, 30);
    }
}

TEST_F(ReferenceTest, ConvexShapesCoverTheirArea) {
    std::mt19937 random(99);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int32_t round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const int32_t sides = 3 + round % 17;
        const double cx = 10 + 30 * unit(random), cy = 10 + 20 * unit(random), r = 2 + 8 * unit(random);
        const double turn = unit(random);
        Figure polygon;
        for (int32_t i = 0; i < sides; ++i) {
            const double angle = 2 * std::numbers::pi * (i + turn) / sides;
            polygon.push_back({float(cx + r * std::cos(angle)), float(cy + r * std::sin(angle))});
        }
        double area = 0, perimeter = 0;
        for (int32_t i = 0; i < sides; ++i) {
            const Vec2 a = polygon[size_t(i)], b = polygon[size_t((i + 1) % sides)];
            area += (double(a.x) * b.y - double(b.x) * a.y) / 2;
            perimeter += std::hypot(b.x - a.x, b.y - a.y);
        }
        const CoverageGrid ours = fillCoverage(*rasterizer, pathOfFigures({polygon}), round % 2 == 0, 56, 44);
        // Each sixteenth of the outline may be rounded half a sixteenth either way.
        EXPECT_NEAR(double(ours.total()), 256 * std::fabs(area), 16 * perimeter);
        EXPECT_EQ(ours, referenceCoverage({polygon}, false, 56, 44));
    }
}

} // namespace
} // namespace zt
