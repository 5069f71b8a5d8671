#include "gpu/transitions/curl/curved_strip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "foundation/core/ref.h"
#include "gpu/mesh/grid_cell.h"
#include "gpu/transitions/transition_constants.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

constexpr double pi = std::numbers::pi;

struct StripTriangle {
    TriangleVertices vertices;
    bool backFace;
};

struct StripSetup {
    Rect sheet{0, 0, 300, 100};
    int32_t orientation = stripRight;
    bool option = false;
    float parameter = 0;
    float radius = 40;
    bool narrow = false;
    int32_t step = 4;
};

Ref<CurvedStrip> makeStrip(const StripSetup& s) {
    auto strip = makeRef<CurvedStrip>(static_cast<float>(s.sheet.left), static_cast<float>(s.sheet.top),
                                      static_cast<float>(s.sheet.right), static_cast<float>(s.sheet.bottom),
                                      s.orientation, s.option, s.parameter);
    strip->setRadius(s.radius);
    strip->maxAngle = s.narrow ? curlNarrowMaxAngle : curlWideMaxAngle;
    strip->curlStep = s.step;
    return strip;
}

std::vector<StripTriangle> renderAt(CurvedStrip& strip, float position) {
    std::vector<StripTriangle> found;
    strip.sink = [&](const Vec3& a, const Vec3& b, const Vec3& c, bool backFace) {
        found.push_back({{a, b, c}, backFace});
    };
    strip.render(position);
    strip.sink = nullptr;
    return found;
}

// The position at a fraction of the run.
float positionAt(const CurvedStrip& strip, double fraction) {
    float start = 0, end = 0;
    strip.range(start, end);
    return static_cast<float>(start + (static_cast<double>(end) - start) * fraction);
}

double signedArea(const TriangleVertices& t) {
    double twice = 0;
    for (int i = 0; i < 3; ++i) {
        const Vec3& a = t[i];
        const Vec3& b = t[(i + 1) % 3];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return twice / 2;
}

// How far a point lies from the start edge (or the start corner's line across the direction)
// towards the end: below 0 it is off the sheet on the start side.
double intoSheet(const CurvedStrip& strip, float x, float y) {
    const Vec2 d = strip.directionVector();
    const Vec2 s = strip.startPoint();
    return (x - s.x) * d.x + (y - s.y) * d.y;
}

// Every orientation with and without the option, hugging wide and narrow, over a wide and a tall
// sheet (the diagonal range depends on which side is longer).
std::vector<StripSetup> setups() {
    std::vector<StripSetup> all;
    for (const Rect sheet : {Rect{0, 0, 300, 100}, Rect{20, 10, 120, 250}})
        for (int32_t orientation = stripRight; orientation <= stripUpLeft; ++orientation)
            for (const bool option : {false, true})
                for (const bool narrow : {false, true}) {
                    StripSetup s;
                    s.sheet = sheet;
                    s.orientation = orientation;
                    s.option = option;
                    s.parameter = option ? 1.0f : 0.0f;
                    s.narrow = narrow;
                    all.push_back(s);
                }
    return all;
}

testing::Message describe(const StripSetup& s, double fraction) {
    return testing::Message() << "orientation " << s.orientation << (s.option ? " stiff" : " hugging")
                              << (s.narrow ? " narrow" : " wide") << " sheet " << s.sheet.right - s.sheet.left << "x"
                              << s.sheet.bottom - s.sheet.top << " at " << fraction;
}

TEST(CurvedStrip, DirectionAndEdgesOfEachOrientation) {
    const float c = curlDiagonalPositive;
    struct Case {
        int32_t orientation;
        Vec2 direction, start, end;
    };
    const Case cases[] = {
        {stripRight, {1, 0}, {10, 20}, {110, 70}},     {stripLeft, {-1, 0}, {110, 20}, {10, 70}},
        {stripUp, {0, -1}, {10, 70}, {110, 20}},       {stripDown, {0, 1}, {10, 20}, {110, 70}},
        {stripDownRight, {c, c}, {10, 20}, {110, 70}}, {stripUpRight, {c, -c}, {10, 70}, {110, 20}},
        {stripDownLeft, {-c, c}, {110, 20}, {10, 70}}, {stripUpLeft, {-c, -c}, {110, 70}, {10, 20}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.orientation);
        const auto strip = makeRef<CurvedStrip>(10.0f, 20.0f, 110.0f, 70.0f, k.orientation, false, 0.0f);
        EXPECT_FLOAT_EQ(strip->directionVector().x, k.direction.x);
        EXPECT_FLOAT_EQ(strip->directionVector().y, k.direction.y);
        EXPECT_EQ(strip->startPoint().x, k.start.x);
        EXPECT_EQ(strip->startPoint().y, k.start.y);
        EXPECT_EQ(strip->endPoint().x, k.end.x);
        EXPECT_EQ(strip->endPoint().y, k.end.y);
        EXPECT_EQ(strip->size().x, 100);
        EXPECT_EQ(strip->size().y, 50);
        EXPECT_EQ(strip->isDiagonal(), k.orientation > stripDown);
    }
    EXPECT_ASSERTION(makeRef<CurvedStrip>(0.0f, 0.0f, 1.0f, 1.0f, 9, false, 0.0f), "orientation 9");
    EXPECT_ASSERTION(makeRef<CurvedStrip>(0.0f, 0.0f, 1.0f, 1.0f, 0, false, 0.0f), "orientation 0");
}

TEST(CurvedStrip, RangeRollsTheSheetOffAndLaysItFlat) {
    struct Case {
        int32_t orientation;
        bool option;
        float start, end;
    };
    // Sheet (0, 0)..(200, 100), radius 10.
    const auto r = 10.0f;
    const auto diagonal = [&](double turn) { return r * turn / std::numbers::sqrt2 + (100.0 - 200.0) / 2; };
    const Case cases[] = {
        {stripRight, false, static_cast<float>(-r * pi), 200},
        {stripLeft, false, static_cast<float>(200 + r * pi), 0},
        {stripUp, false, static_cast<float>(100 + r * pi), 0},
        {stripDown, true, static_cast<float>(-r * 2 * pi / 3), 100},
        {stripDownRight, false, static_cast<float>(-diagonal(pi)), 200},
        {stripUpRight, true, static_cast<float>(-diagonal(2 * pi / 3)), 200},
        {stripDownLeft, false, static_cast<float>(200 + diagonal(pi)), 0},
        {stripUpLeft, true, static_cast<float>(200 + diagonal(2 * pi / 3)), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.orientation);
        const auto strip = makeRef<CurvedStrip>(0.0f, 0.0f, 200.0f, 100.0f, k.orientation, k.option, 1.0f);
        strip->setRadius(r);
        float start = 0, end = 0;
        strip->range(start, end);
        EXPECT_NEAR(start, k.start, 1e-4);
        EXPECT_EQ(end, k.end);
    }
}

TEST(CurvedStrip, RadiusMustBePositive) {
    const auto strip = makeRef<CurvedStrip>(0.0f, 0.0f, 10.0f, 10.0f, stripRight, false, 0.0f);
    EXPECT_ASSERTION(strip->setRadius(0), "radius");
    EXPECT_ASSERTION(strip->setRadius(-3), "radius");
    EXPECT_ASSERTION(strip->setRadius(std::numeric_limits<float>::infinity()), "radius");
    EXPECT_ASSERTION(strip->render(0), "sink");
}

TEST(CurvedStrip, BrightnessFollowsTheAngleRoundTheRoll) {
    StripSetup s;
    s.radius = 40;
    const auto strip = makeStrip(s);
    const float span = transitionFullLevel - curlDarkLevel;
    EXPECT_FLOAT_EQ(strip->brightnessAt(-25), transitionFullLevel);
    EXPECT_FLOAT_EQ(strip->brightnessAt(0), transitionFullLevel);
    EXPECT_NEAR(strip->brightnessAt(40 * pi / 2), curlDarkLevel, 1e-4);
    EXPECT_NEAR(strip->brightnessAt(40 * pi / 3), curlDarkLevel + span / 2, 1e-4);
    EXPECT_NEAR(strip->brightnessAt(40 * pi), transitionFullLevel, 1e-4);
    // Past the maximum angle the angle stays there.
    EXPECT_NEAR(strip->brightnessAt(40 * pi + 500), transitionFullLevel, 1e-4);
    strip->maxAngle = curlNarrowMaxAngle;
    EXPECT_NEAR(strip->brightnessAt(40 * pi), curlDarkLevel + span * std::sqrt(0.5), 1e-3);
    EXPECT_FLOAT_EQ(strip->brightnessAt(std::nan("")), transitionFullLevel);
}

TEST(CurvedStrip, BandsEndOnTheRollsBoundariesAndTheEndEdge) {
    struct Case {
        int32_t orientation;
        float position;
        bool option;
    };
    // Sheet 300 x 100, radius 40, step 4: the roll's boundaries lie 0, 40 pi / 2 and 40 pi (or the
    // stiff sheet's 2 pi / 3 x 40) ahead of the curl line.
    const Case cases[] = {
        {stripRight, 30, false}, {stripLeft, 250, false}, {stripDown, -20, false},
        {stripUp, 90, true},     {stripRight, -60, true}, {stripRight, 280, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << k.orientation << " at " << k.position);
        StripSetup s;
        s.orientation = k.orientation;
        s.option = k.option;
        s.parameter = 1;
        const auto strip = makeStrip(s);
        const std::vector<StripTriangle> triangles = renderAt(*strip, k.position);
        ASSERT_FALSE(triangles.empty());
        // The lines across the sheet, by their distance ahead of the curl line.
        std::vector<double> lines;
        for (const StripTriangle& t : triangles)
            for (const Vec3& v : t.vertices) lines.push_back(strip->distanceAhead(v.x, v.y));
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end(), [](double a, double b) { return std::fabs(a - b) < 1e-3; }),
                    lines.end());
        const double wrap = 40 * strip->wrapAngle();
        const double cuts[3] = {0, 40 * pi / 2, wrap};
        const double first = lines.front();
        const double last = lines.back();
        // The sheet's two edges are lines; so is every cut that lies on the sheet.
        const double length = k.orientation <= stripLeft ? 300 : 100;
        EXPECT_NEAR(last - first, length, 1e-3);
        const auto isLine = [&](double at) {
            return std::any_of(lines.begin(), lines.end(), [&](double l) { return std::fabs(l - at) < 1e-3; });
        };
        for (const double cut : cuts)
            if (cut > first && cut < last) {
                EXPECT_TRUE(isLine(cut)) << "cut " << cut;
            }
        const auto isCut = [&](double at) {
            return at >= last - 1e-3 ||
                   std::any_of(std::begin(cuts), std::end(cuts), [&](double c) { return std::fabs(c - at) < 1e-3; });
        };
        // Bands are the step wide on the roll and the flat width elsewhere, shorter only where a
        // cut or the end edge ends them.
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            const double width = lines[i + 1] - lines[i];
            const bool onRoll = lines[i] > -1e-3 && lines[i] < wrap - 1e-3;
            const double full = onRoll ? 4 : curlAxisFlatBandWidth;
            EXPECT_LE(width, full + 1e-3) << "band at " << lines[i];
            if (!isCut(lines[i + 1])) {
                EXPECT_NEAR(width, full, 1e-3) << "band at " << lines[i];
            }
        }
    }
}

TEST(CurvedStrip, BandsCoverTheSheetOnceAndWindTheSameWay) {
    for (const StripSetup& s : setups()) {
        for (const double fraction : {0.0, 0.3, 0.6, 1.0}) {
            SCOPED_TRACE(describe(s, fraction));
            const auto strip = makeStrip(s);
            const std::vector<StripTriangle> triangles = renderAt(*strip, positionAt(*strip, fraction));
            double area = 0;
            for (const StripTriangle& t : triangles) {
                const double a = signedArea(t.vertices);
                EXPECT_GE(a, -1e-6);
                area += a;
                for (const Vec3& v : t.vertices) {
                    EXPECT_GE(v.x, s.sheet.left);
                    EXPECT_LE(v.x, s.sheet.right);
                    EXPECT_GE(v.y, s.sheet.top);
                    EXPECT_LE(v.y, s.sheet.bottom);
                }
            }
            EXPECT_NEAR(area, static_cast<double>(s.sheet.right - s.sheet.left) * (s.sheet.bottom - s.sheet.top), 0.05);
        }
    }
}

TEST(CurvedStrip, GeometryOverTheRun) {
    for (const StripSetup& s : setups()) {
        for (const double fraction : {0.0, 0.2, 0.45, 0.7, 0.95, 1.0}) {
            SCOPED_TRACE(describe(s, fraction));
            const auto strip = makeStrip(s);
            const std::vector<StripTriangle> triangles = renderAt(*strip, positionAt(*strip, fraction));
            const double fold = s.radius * pi / 2;
            bool sawFront = false;
            for (const StripTriangle& t : triangles) {
                sawFront = sawFront || !t.backFace;
                for (const Vec3& v : t.vertices) {
                    EXPECT_GE(v.z, curlDarkLevel - 1e-4);
                    EXPECT_LE(v.z, transitionFullLevel + 1e-4);
                    // Back faces only past the fold line, front faces only before it.
                    const double ahead = strip->distanceAhead(v.x, v.y);
                    if (t.backFace)
                        EXPECT_GE(ahead, fold - 1e-3);
                    else
                        EXPECT_LE(ahead, fold + 1e-3);
                    const Vec3 rolled = strip->transform(v);
                    if (fraction == 1.0) {
                        // Laid flat: every point where it is, at depth 0.
                        EXPECT_NEAR(rolled.x, v.x, 1e-3);
                        EXPECT_NEAR(rolled.y, v.y, 1e-3);
                        EXPECT_NEAR(rolled.z, 0, 1e-3);
                    }
                    if (fraction == 0.0) {
                        EXPECT_LE(intoSheet(*strip, rolled.x, rolled.y), 1e-3);
                    }
                    EXPECT_LE(rolled.z, 0);
                }
            }
            // Rolled off at the start: nothing of the front is left, and the back lies beyond the
            // start edge.
            if (fraction == 0.0) {
                EXPECT_FALSE(sawFront);
            }
            if (fraction == 1.0) {
                EXPECT_TRUE(std::none_of(triangles.begin(), triangles.end(),
                                         [](const StripTriangle& t) { return t.backFace; }));
            }
        }
    }
}

TEST(CurvedStrip, NeighbouringBandsShareTheirLines) {
    using Point = std::pair<float, float>;
    for (const StripSetup& s : setups()) {
        SCOPED_TRACE(describe(s, 0.5));
        const auto strip = makeStrip(s);
        const std::vector<StripTriangle> triangles = renderAt(*strip, positionAt(*strip, 0.5));
        ASSERT_EQ(triangles.size() % 2, 0u);
        // The points of each band, which come as two triangles.
        std::vector<std::vector<Point>> bands(triangles.size() / 2);
        for (size_t i = 0; i < triangles.size(); ++i)
            for (const Vec3& v : triangles[i].vertices) bands[i / 2].emplace_back(v.x, v.y);
        const auto has = [](const std::vector<Point>& band, const Point& p) {
            return std::find(band.begin(), band.end(), p) != band.end();
        };
        // A band's near line is its predecessor's far line and its far line its successor's near
        // line, point for point, so the rolled sheet has no seams.
        for (size_t k = 1; k + 1 < bands.size(); ++k)
            for (const Point& p : bands[k])
                EXPECT_TRUE(has(bands[k - 1], p) || has(bands[k + 1], p))
                    << "band " << k << " point " << p.first << ", " << p.second;
    }
}

TEST(CurvedStrip, RolledSheetIsContinuousAndUnstretched) {
    for (const StripSetup& s : setups()) {
        SCOPED_TRACE(describe(s, 0.5));
        const auto strip = makeStrip(s);
        const float position = positionAt(*strip, 0.5);
        renderAt(*strip, position);
        // A line through the sheet's middle along the direction, sampled finely.
        const Vec2 d = strip->directionVector();
        const Vec2 centre{(s.sheet.left + s.sheet.right) / 2.0f, (s.sheet.top + s.sheet.bottom) / 2.0f};
        const auto flatAt = [&](double t) {
            return Vec3{static_cast<float>(centre.x + d.x * t), static_cast<float>(centre.y + d.y * t), 0};
        };
        double rolledLength = 0;
        Vec3 previous = strip->transform(flatAt(-60));
        for (double t = -60 + 0.25; t <= 60 + 1e-9; t += 0.25) {
            const Vec3 rolled = strip->transform(flatAt(t));
            const double step = std::sqrt(std::pow(rolled.x - previous.x, 2) + std::pow(rolled.y - previous.y, 2) +
                                          std::pow(rolled.z - previous.z, 2));
            // No jump anywhere, and no stretch: a step of 0.25 along the sheet stays 0.25 long.
            EXPECT_LE(step, 0.25 + 1e-3) << "at " << t;
            rolledLength += step;
            previous = rolled;
        }
        EXPECT_NEAR(rolledLength, 120, 0.05);
    }
}

// The rolled position of a point d ahead of the curl line, as (ahead, depth) in the plane of the
// direction and the viewing axis, for a strip along the x axis with the curl line at 0.
Vec2 rolledAhead(const CurvedStrip& strip, double d) {
    const Vec3 rolled = strip.transform(Vec3{static_cast<float>(d), 50, 255});
    return Vec2{rolled.x, rolled.z};
}

TEST(CurvedStrip, SheetWrapsRoundTheRollAndLeavesItAlongTheTangent) {
    StripSetup s;
    s.sheet = Rect{-400, 0, 400, 100};
    s.radius = 40;
    const auto strip = makeStrip(s);
    renderAt(*strip, 0);
    const auto expectAt = [&](double d, double ahead, double depth) {
        const Vec2 p = rolledAhead(*strip, d);
        EXPECT_NEAR(p.x, ahead, 1e-3) << "d " << d;
        EXPECT_NEAR(p.y, depth, 1e-3) << "d " << d;
    };
    expectAt(-30, -30, 0);
    expectAt(0, 0, 0);
    expectAt(40 * pi / 2, 40, -40);
    expectAt(40 * pi, 0, -80);
    // Half a turn round, the rest lies back over the page at the roll's top.
    expectAt(40 * pi + 30, -30, -80);

    strip->maxAngle = curlNarrowMaxAngle;
    const double h = std::sqrt(0.5);
    expectAt(40 * 3 * pi / 4, 40 * h, -40 * (1 + h));
    // Three quarters round, the rest stands up at 45 degrees.
    expectAt(40 * 3 * pi / 4 + 10, 40 * h - 10 * h, -40 * (1 + h) - 10 * h);
}

TEST(CurvedStrip, StiffSheetLeavesTheRollTowardsTheLiftPoint) {
    struct Case {
        float parameter;
        bool narrow;
        double wrap;
    };
    const Case cases[] = {
        {1, false, 2 * pi / 3},                                         // cos w = -1 / (1 + 1)
        {3, false, std::acos(-0.25)},                                   // cos w = -1 / (1 + 3)
        {0.1f, true, 3 * pi / 4},                                       // the tangent would lie past the maximum
        {0, false, pi},                                                 // no lift: hugs the roll
        {-2, false, pi},                                                //
        {std::nanf(""), true, 3 * pi / 4},                              //
        {std::numeric_limits<float>::infinity(), false, pi / 2 + 1e-6}, // held to the largest lift
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "lift " << k.parameter);
        StripSetup s;
        s.sheet = Rect{-400, 0, 400, 100};
        s.option = true;
        s.parameter = k.parameter;
        s.narrow = k.narrow;
        const auto strip = makeStrip(s);
        renderAt(*strip, 0);
        EXPECT_NEAR(strip->wrapAngle(), k.wrap, 1e-5);
        if (!(k.parameter > 0) || k.narrow || std::isinf(k.parameter)) continue;
        // Two points of the straight part and the lift point, q radii above the roll's top, lie on
        // one line.
        const double r = s.radius;
        const Vec2 a = rolledAhead(*strip, r * k.wrap + 10);
        const Vec2 b = rolledAhead(*strip, r * k.wrap + 70);
        const Vec2 q{0, static_cast<float>(-(2 + k.parameter) * r)};
        const double crossed = (a.x - q.x) * (b.y - q.y) - (a.y - q.y) * (b.x - q.x);
        EXPECT_NEAR(crossed, 0, 1e-2);
        // And the sheet reaches it after the length of the tangent from the roll.
        const Vec2 t = rolledAhead(*strip, r * k.wrap);
        const double tangent = std::hypot(t.x - q.x, t.y - q.y);
        const Vec2 there = rolledAhead(*strip, r * k.wrap + tangent);
        EXPECT_NEAR(there.x, q.x, 1e-3);
        EXPECT_NEAR(there.y, q.y, 1e-3);
    }
}

TEST(CurvedStrip, ForEachCellStartsFromTheCurlsSide) {
    struct Case {
        int32_t orientation;
        std::vector<std::pair<int32_t, int32_t>> order;
    };
    const Case cases[] = {
        {stripRight, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {stripDown, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {stripLeft, {{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}},
        {stripUp, {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}}},
        {stripDownRight, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {stripUpRight, {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}}},
        {stripDownLeft, {{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}},
        {stripUpLeft, {{2, 1}, {2, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.orientation);
        const auto strip = makeRef<CurvedStrip>(0.0f, 0.0f, 30.0f, 20.0f, k.orientation, false, 0.0f);
        std::vector<std::pair<int32_t, int32_t>> visited;
        strip->forEachCell([&](int32_t column, int32_t row) { visited.emplace_back(column, row); }, 3, 2);
        EXPECT_EQ(visited, k.order);
    }
}

} // namespace
} // namespace zt
