/*
 * Checks how triangles are cut along column and row lines into one bin per cell, each bin holding
 * runs of vertices that form a polygon. Calls to slice add pieces to the bins, clear empties them
 * for the next frame, and pieces gives the bin of one cell. Small fixed grids pin down crossings,
 * vertices on a line and parts outside the grid. Seeded random triangles are then compared with a
 * separate, simpler clipper by area, and the remaining tests cover storage reuse and refused
 * arguments.
 */
#include "gpu/mesh/polygon_slicer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gpu/mesh/grid_cell.h"
#include "tests/gpu/support/recording_mesh.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::polygonArea;

// Copies one run out of a cell's bin, so the result does not depend on the slicer's storage
// afterwards. A run that does not exist comes back empty, which lets a test check the size instead
// of the run count.
std::vector<Vec3> runOf(const PolygonSlicer& slicer, int32_t column, int32_t row, int32_t run = 0) {
    const SliceBin& bin = slicer.pieces(column, row);
    if (run >= bin.runCount) return {};
    const std::span<const Vec3> vertices = bin.run(run);
    return {vertices.begin(), vertices.end()};
}

bool near(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// Looks for the point anywhere in the run, so a test need not fix at which vertex a cut piece
// starts.
bool holds(const std::vector<Vec3>& run, const Vec3& point) {
    return std::any_of(run.begin(), run.end(), [&](const Vec3& v) { return near(v, point); });
}

// Two cells side by side, 10 x 10 each.
struct TwoCells {
    const float columns[3] = {0, 10, 20};
    const float rows[2] = {0, 10};
    // Members are initialised in the order they are declared, so the slicer must stay below the
    // line arrays it is built from.
    Ref<PolygonSlicer> slicer = makeRef<PolygonSlicer>(columns, 2, rows, 1);
};

TEST(PolygonSlicer, TriangleInsideOneCellIsOneUnchangedRun) {
    TwoCells grid;
    const TriangleVertices triangle{Vec3{2, 2, 10}, Vec3{8, 3, 20}, Vec3{4, 9, 30}};
    grid.slicer->slice(triangle);
    ASSERT_EQ(grid.slicer->pieces(0, 0).runCount, 1);
    const std::vector<Vec3> run = runOf(*grid.slicer, 0, 0);
    ASSERT_EQ(run.size(), 3u);
    // The order is compared as well as the values: an uncut triangle keeps its first vertex first.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(run[i], triangle[i])) << i;
    EXPECT_EQ(grid.slicer->pieces(1, 0).runCount, 0);
}

TEST(PolygonSlicer, TriangleAcrossAColumnLineGivesTwoRunsSharingTheCrossings) {
    TwoCells grid;
    grid.slicer->slice(TriangleVertices{Vec3{2, 2, 0}, Vec3{18, 4, 160}, Vec3{4, 8, 20}});
    // The crossings of x = 10, the third value interpolated like y.
    const Vec3 upper{10, 3, 80};
    // The upper edge, from (2, 2, 0) to (18, 4, 160), is cut halfway, at y 3 and level 80. The
    // lower one, from (4, 8, 20) to (18, 4, 160), is cut 6/14 of the way, at y about 6.29 and also
    // at level 80.
    const Vec3 lower{10, 8 - 4 * 6.0f / 14, 20 + 140 * 6.0f / 14};
    const std::vector<Vec3> left = runOf(*grid.slicer, 0, 0);
    const std::vector<Vec3> right = runOf(*grid.slicer, 1, 0);
    ASSERT_EQ(grid.slicer->pieces(0, 0).runCount, 1);
    ASSERT_EQ(grid.slicer->pieces(1, 0).runCount, 1);
    // The left piece has two corners of the triangle and both crossings, the right piece one
    // corner and the same two crossings.
    EXPECT_EQ(left.size(), 4u);
    EXPECT_EQ(right.size(), 3u);
    for (const auto* run : {&left, &right}) {
        EXPECT_TRUE(holds(*run, upper));
        EXPECT_TRUE(holds(*run, lower));
    }
    EXPECT_TRUE(holds(right, Vec3{18, 4, 160}));
}

TEST(PolygonSlicer, VertexOnALineLiesInBothCells) {
    // The triangle on either side of x = 10, touching it with one vertex: the other cell gets
    // that vertex alone.
    struct Case {
        float side;
        int32_t column, other;
    };
    for (const Case& c : {Case{2, 0, 1}, Case{18, 1, 0}}) {
        SCOPED_TRACE(c.side);
        TwoCells grid;
        // The shared vertex is itself on the line, so no crossing is added and the main piece
        // keeps three points. The other cell's run has a single point and no area, so code that
        // reads runs must expect fewer than three vertices.
        grid.slicer->slice(TriangleVertices{Vec3{c.side, 2, 0}, Vec3{10, 5, 50}, Vec3{c.side, 8, 0}});
        EXPECT_EQ(runOf(*grid.slicer, c.column, 0).size(), 3u);
        const std::vector<Vec3> touched = runOf(*grid.slicer, c.other, 0);
        ASSERT_EQ(touched.size(), 1u);
        EXPECT_TRUE(near(touched[0], Vec3{10, 5, 50}));
    }
}

TEST(PolygonSlicer, PartsOutsideTheLinesAreDropped) {
    TwoCells grid;
    // Reaches 5 left of the first line and 5 above the first row line.
    grid.slicer->slice(TriangleVertices{Vec3{-5, -5, 0}, Vec3{5, 5, 0}, Vec3{-5, 5, 0}});
    const std::vector<Vec3> inside = runOf(*grid.slicer, 0, 0);
    for (const Vec3& v : inside) {
        EXPECT_GE(v.x, 0);
        EXPECT_GE(v.y, 0);
    }
    // The long side runs along y = x through the grid's corner. What is left inside is the
    // triangle (0, 0), (5, 5), (0, 5), with half of 5 x 5 as its area.
    EXPECT_NEAR(polygonArea(inside), 12.5, 1e-4);
    EXPECT_EQ(grid.slicer->pieces(1, 0).runCount, 0);
}

TEST(PolygonSlicer, EdgeWithNoExtentAlongTheAxisCopiesTheLowerPoint) {
    const float columns[3] = {0, 1, 2};
    const float rows[2] = {0, 10};
    auto slicer = makeRef<PolygonSlicer>(columns, 2, rows, 1);
    // The first edge straddles x = 1 by less than the crossing epsilon.
    const float below = 1 - 2.4e-7f;
    // Both values still differ from 1 as floats, whose steps near 1 are about 6e-8 below it and
    // 1.2e-7 above it, so the edge really crosses the line.
    const float above = 1 + 2.4e-7f;
    slicer->slice(TriangleVertices{Vec3{below, 2, 10}, Vec3{above, 8, 200}, Vec3{0.5f, 5, 0}});
    // The cut point takes x from the line and the rest from the lower end. Interpolating would
    // give about y 5 and level 105 here, from a division by a difference of a few float steps.
    const Vec3 copy{1, 2, 10};
    EXPECT_TRUE(holds(runOf(*slicer, 0, 0), copy));
    EXPECT_TRUE(holds(runOf(*slicer, 1, 0), copy));
}

// The triangle clipped to a rectangle, one side after the other.
std::vector<Vec3> clipToRect(std::vector<Vec3> polygon, float left, float top, float right, float bottom) {
    // Cuts the polygon by one side and stores the result back, so each call works on what the
    // earlier ones left. It walks the edges from a to b, including the closing one, keeps a when
    // it is inside and adds a crossing when the two ends disagree. An empty polygon stays empty,
    // as the loop and its modulo are not reached.
    const auto clipSide = [&](auto inside, auto cross) {
        std::vector<Vec3> out;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Vec3& a = polygon[i];
            const Vec3& b = polygon[(i + 1) % polygon.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) out.push_back(cross(a, b));
        }
        polygon = out;
    };
    const auto onX = [](const Vec3& a, const Vec3& b, float x) {
        // The divisor is not zero: a crossing is asked for only when one end is inside and the
        // other is not, so their x values differ. The third value is left at 0 because the result
        // is used for its area alone.
        const float t = (x - a.x) / (b.x - a.x);
        return Vec3{x, a.y + t * (b.y - a.y), 0};
    };
    const auto onY = [](const Vec3& a, const Vec3& b, float y) {
        const float t = (y - a.y) / (b.y - a.y);
        return Vec3{a.x + t * (b.x - a.x), y, 0};
    };
    clipSide([&](const Vec3& p) { return p.x >= left; }, [&](const Vec3& a, const Vec3& b) { return onX(a, b, left); });
    clipSide([&](const Vec3& p) { return p.x <= right; },
             [&](const Vec3& a, const Vec3& b) { return onX(a, b, right); });
    clipSide([&](const Vec3& p) { return p.y >= top; }, [&](const Vec3& a, const Vec3& b) { return onY(a, b, top); });
    clipSide([&](const Vec3& p) { return p.y <= bottom; },
             [&](const Vec3& a, const Vec3& b) { return onY(a, b, bottom); });
    return polygon;
}

// The cross product of the sides from a to b and from a to c: twice the area, with a sign that
// tells the winding. For (0, 0), (10, 0), (0, 10) it is 100, and swapping two points gives -100.
// The first operand of each difference is widened, so the subtraction is done in double.
double signedTwiceArea(const Vec3& a, const Vec3& b, const Vec3& c) {
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

TEST(PolygonSlicer, RandomTrianglesOverRandomGridsAddUpAndStayConvex) {
    // The fixed seed repeats the same triangles on each run with the same standard library, and
    // the round in the trace identifies a failing one.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> position(-20, 120);
    std::uniform_int_distribution<int> count(1, 5);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const auto makeLines = [&](int n) {
            std::vector<float> lines;
            std::uniform_real_distribution<float> at(0, 100);
            // Draws n + 1 different lines for n cells; a repeated value is drawn again, as it
            // would make a cell without width. Values are rounded to quarters, 33.3 to 33.25 for
            // example, which floats hold exactly.
            while (static_cast<int>(lines.size()) < n + 1) {
                const float v = std::round(at(random) * 4) / 4;
                if (std::find(lines.begin(), lines.end(), v) == lines.end()) lines.push_back(v);
            }
            std::sort(lines.begin(), lines.end());
            return lines;
        };
        const std::vector<float> columns = makeLines(count(random));
        const std::vector<float> rows = makeLines(count(random));
        const int32_t columnCount = static_cast<int32_t>(columns.size()) - 1;
        const int32_t rowCount = static_cast<int32_t>(rows.size()) - 1;
        auto slicer = makeRef<PolygonSlicer>(columns, columnCount, rows, rowCount);

        // Some vertices sit exactly on a line, so points on cuts are exercised too.
        const auto coordinate = [&](const std::vector<float>& lines) {
            // About one coordinate in three is copied from a line. The others range from -20 to
            // 120 while the lines stay within 0 to 100, so parts outside the grid occur too.
            return random() % 3 == 0 ? lines[random() % lines.size()] : position(random);
        };
        TriangleVertices t;
        // Triangles with an area below 100 are drawn again, because in thin ones rounding would
        // weigh too much in the checks below.
        do {
            for (Vec3& v : t) v = Vec3{coordinate(columns), coordinate(rows), 0};
        } while (std::fabs(signedTwiceArea(t[0], t[1], t[2])) < 200);
        // The third value is a plane over the triangle: every piece point must lie on it.
        const auto plane = [](const Vec3& p) { return 2 * p.x - p.y + 30; };
        // Linear interpolation along an edge stays on a plane, so a wrong level at any cut shows
        // up. The point (10, 20), for instance, must have level 30.
        for (Vec3& v : t) v.z = plane(v);
        // The slicer gets triangles of either winding. Multiplying by this sign makes a correct
        // turn positive in both cases.
        const double orientation = signedTwiceArea(t[0], t[1], t[2]) > 0 ? 1 : -1;

        slicer->slice(t);
        double total = 0;
        for (int32_t row = 0; row < rowCount; ++row) {
            for (int32_t column = 0; column < columnCount; ++column) {
                const SliceBin& bin = slicer->pieces(column, row);
                // A triangle and a rectangle are both convex, so their overlap is a single convex
                // piece or nothing.
                EXPECT_LE(bin.runCount, 1) << "a convex triangle gives one run per cell";
                for (int32_t r = 0; r < bin.runCount; ++r) {
                    const std::span<const Vec3> run = bin.run(r);
                    total += polygonArea(run);
                    for (size_t i = 0; i < run.size(); ++i) {
                        const Vec3& p = run[i];
                        EXPECT_GE(p.x, columns[column] - 1e-3f);
                        EXPECT_LE(p.x, columns[column + 1] + 1e-3f);
                        EXPECT_GE(p.y, rows[row] - 1e-3f);
                        EXPECT_LE(p.y, rows[row + 1] + 1e-3f);
                        EXPECT_NEAR(p.z, plane(p), 0.05);
                        // Runs of one or two points come from touching a line and have no turn to
                        // measure, but their points have already been checked against the cell and
                        // the plane.
                        if (run.size() < 3) continue;
                        const double turn =
                            signedTwiceArea(p, run[(i + 1) % run.size()], run[(i + 2) % run.size()]) * orientation;
                        // Three points in line, or two that nearly coincide after a cut, give a
                        // turn around zero, which rounding can make slightly negative.
                        EXPECT_GE(turn, -1e-2) << "run of cell " << column << ", " << row << " not convex";
                    }
                }
            }
        }
        const double expected =
            polygonArea(clipToRect({t.begin(), t.end()}, columns.front(), rows.front(), columns.back(), rows.back()));
        // The allowance grows with the area and has a fixed part as well. An area of 5000 may be
        // off by about 5, and a triangle wholly outside the grid, where 0 is expected, by 0.01.
        EXPECT_NEAR(total, expected, 1e-3 * expected + 1e-2);
    }
}

TEST(PolygonSlicer, SteadyStateSlicingKeepsItsStorage) {
    const float columns[4] = {0, 10, 20, 30};
    const float rows[3] = {0, 10, 20};
    auto slicer = makeRef<PolygonSlicer>(columns, 3, rows, 2);
    // A fan of many thin triangles, so every bin has to grow past its first capacity.
    const auto frame = [&] {
        // Each frame starts by emptying the bins; otherwise the runs would pile up and the storage
        // would have to grow again.
        slicer->clear();
        // Forty steps of 0.15 radians make 6, almost a full turn. All the triangles meet at (15,
        // 10), in the middle column and on the line between the rows, so the middle bins fill up.
        for (int i = 0; i < 40; ++i) {
            const float a = static_cast<float>(i) * 0.15f;
            slicer->slice(TriangleVertices{Vec3{15, 10, 0}, Vec3{15 + 14 * std::cos(a), 10 + 9 * std::sin(a), 0},
                                           Vec3{15 + 14 * std::cos(a + 0.15f), 10 + 9 * std::sin(a + 0.15f), 0}});
        }
    };
    // Collects the address of every buffer: the vertices of each row's bin, and the vertices and
    // run ends of each cell's bin. A vector that reallocated would show a different address.
    const auto storage = [&] {
        std::vector<const void*> pointers;
        for (int32_t row = 0; row < 2; ++row) {
            pointers.push_back(slicer->bin(row).vertices.data());
            for (int32_t column = 0; column < 3; ++column) {
                pointers.push_back(slicer->pieces(column, row).vertices.data());
                pointers.push_back(slicer->pieces(column, row).runEnds.data());
            }
        }
        return pointers;
    };
    frame();
    // The bins must have grown during the first frame, or unchanged addresses would prove nothing
    // about later ones.
    EXPECT_GT(slicer->pieces(1, 0).vertexCount, 32);
    EXPECT_GT(slicer->pieces(1, 0).runCount, 8);
    const std::vector<const void*> first = storage();
    for (int i = 0; i < 3; ++i) frame();
    // Three more identical frames must fit in the storage that the first one left behind.
    EXPECT_EQ(storage(), first);
}

TEST(AxisSlicer, ContractsAssert) {
    const float cuts[2] = {0, 1};
    EXPECT_ASSERTION(makeRef<AxisSlicer>(cuts, 0, SliceAxis::x), "without bins");
    auto slicer = makeRef<AxisSlicer>(cuts, 1, SliceAxis::x);
    // The x of 2e30 is still a finite float, so it is refused for its size and not for being
    // infinite.
    EXPECT_ASSERTION(slicer->slicePolygon(TriangleVertices{Vec3{0, 0, 0}, Vec3{2e30f, 0, 0}, Vec3{0, 1, 0}}),
                     "high sentinel");
    // With one bin, index 0 is the only valid one, and 1 is the first to be refused.
    EXPECT_ASSERTION(slicer->bin(1), "out of range");
}

} // namespace
} // namespace zt
