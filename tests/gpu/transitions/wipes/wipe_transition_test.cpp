/*
 * Checks what the wipes have in common: the ease curve, the splitting of a feather into bands,
 * full coverage at the ends of a run, and placement. Each wipe is laid out over a rectangle first,
 * which fixes its reach, and then drawn at a fraction onto a recording mesh. Each draw replaces
 * what the mesh recorded before, so one mesh can serve many cases. Bands are observed through a
 * subclass that notes them on their way to the mesh, while the other tests look at the resulting
 * triangles, whose z is the opacity level from 0 to 255.
 */
#include "gpu/transitions/wipes/wipe_transition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gpu/transitions/transition_constants.h"
#include "gpu/transitions/wipes/box_wipe_transition.h"
#include "gpu/transitions/wipes/circle_wipe_transition.h"
#include "gpu/transitions/wipes/diagonal_wipe_transition.h"
#include "gpu/transitions/wipes/diamond_wipe_transition.h"
#include "gpu/transitions/wipes/straight_wipe_transitions.h"
#include "tests/gpu/transitions/wipes/wipe_scene.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::RecordingGridMesh;

// The curve is two parabola halves mirrored about its middle: 51 gives 51 * 51 / 127.5 = 20.4, and
// 204, which is 255 - 51, gives 255 - 20.4 = 234.6.
TEST(WipeEase, RunsFrom0To255ThroughTheThreshold) {
    EXPECT_EQ(wipeEase(0), 0.0f);
    EXPECT_EQ(wipeEase(255), 255.0f);
    EXPECT_FLOAT_EQ(wipeEase(wipeEaseThreshold), 127.5f);
    // Both halves meet at the threshold.
    EXPECT_NEAR(wipeEase(std::nextafter(wipeEaseThreshold, 0.0f)), 127.5f, 1e-3);
    EXPECT_FLOAT_EQ(wipeEase(51), 51.0f * 51.0f / 127.5f);
    EXPECT_FLOAT_EQ(wipeEase(204), 255.0f - 51.0f * 51.0f / 127.5f);

    const auto& samples = wipeEaseSamples();
    EXPECT_EQ(samples[0].x, 0.0f);
    EXPECT_EQ(samples[14].x, 255.0f);
    EXPECT_EQ(samples[14].y, 255.0f);
    // The samples are 255 / 14 apart, about 18.2. They must rise strictly, or a band between two
    // of them would have no fall in level.
    for (int32_t i = 1; i < wipeEaseSampleCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(samples[i].x, i * 255.0f / 14);
        EXPECT_EQ(samples[i].y, wipeEase(samples[i].x));
        EXPECT_GT(samples[i].y, samples[i - 1].y);
    }
}

// One emitBand call: the distances where the band starts and ends, the levels there, and its place
// in the feather or wipeCoreBandIndex for the opaque core.
struct Band {
    float from, to, levelFrom, levelTo;
    int32_t index;
};

// A horizontal wipe from the left edge that keeps the bands it is asked to draw: the distance
// is then the position from the left edge.
class BandRecordingWipe : public HorizontalWipeTransition {
public:
    BandRecordingWipe()
        : HorizontalWipeTransition(0, 0.5f) {}

    // Grows with every draw, so a test that draws the same wipe twice has to clear it in between.
    std::vector<Band> bands;

protected:
    // Passes the band on after noting it, so the mesh still receives the triangles and both views
    // of one draw can be checked.
    void emitBand(float from, float to, float levelFrom, float levelTo, int32_t index) override {
        bands.push_back({from, to, levelFrom, levelTo, index});
        HorizontalWipeTransition::emitBand(from, to, levelFrom, levelTo, index);
    }
};

// The level 255 - ease of the place between inner and outer.
float featherLevel(float distance, float inner, float outer) {
    // Needs outer to be greater than inner, as it divides by the feather. With inner 65 and outer
    // 135, distance 79 maps to 14 * 255 / 70 = 51, which eases to 20.4 and gives level 234.6.
    return 255 - wipeEase((distance - inner) * 255 / (outer - inner));
}

// Feather 10 has samples 0.71 apart, so three are needed to pass 2 pixels: four full sub-bands and
// a shorter rest make 5. Feather 70 with its front at 30.5 begins at -39.5; its first sample past
// 0 is at 0.5, too close to close a band, so the first one ends at 5.5 and 6 result.
TEST(WipeTransition, FeatherBandsFollowTheEaseCurve) {
    const Rect rect{0, 0, 200, 100};
    struct Case {
        float feather;
        float front;
        size_t subBands;
    };
    // Samples every feather / 14 pixels; a sub-band closes once it is wider than 2 pixels, and
    // a feather reaching back past distance 0 starts at 0.
    const Case cases[] = {{70, 135, 14}, {21, 110.5f, 7}, {10, 105, 5}, {1, 100, 1}, {70, 30.5f, 6}, {70, 3, 1}};
    auto mesh = test::wholeMesh();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "feather " << c.feather << " front at " << c.front);
        auto wipe = makeRef<BandRecordingWipe>();
        test::layOut(*wipe, rect, c.feather);
        EXPECT_EQ(wipe->reach(), 200 + c.feather);
        const float fraction = c.front / wipe->reach();
        test::drawAt(*wipe, *mesh, fraction);
        // The front is worked out again from the rounded fraction, since front / reach * reach
        // need not give c.front back and the band ends are compared exactly.
        const float outer = static_cast<float>(wipe->reach() * static_cast<double>(fraction));
        const float inner = outer - c.feather;
        std::vector<Band> bands = wipe->bands;
        ASSERT_FALSE(bands.empty());
        if (inner > 0) {
            // The opaque core first, up to where the feather starts.
            EXPECT_EQ(bands[0].index, wipeCoreBandIndex);
            EXPECT_EQ(bands[0].from, 0);
            EXPECT_EQ(bands[0].to, inner);
            EXPECT_EQ(bands[0].levelFrom, 255);
            EXPECT_EQ(bands[0].levelTo, 255);
            // With the core removed, a sub-band's position in the list equals its index.
            bands.erase(bands.begin());
        }
        ASSERT_EQ(bands.size(), c.subBands);
        // A feather that starts before distance 0 is cut there at the curve's level.
        EXPECT_EQ(bands[0].from, std::max(inner, 0.0f));
        // With the front at 30.5 and feather 70, distance 0 is already 39.5 into the feather, so
        // the first level is about 96.8 rather than 255.
        EXPECT_FLOAT_EQ(bands[0].levelFrom, inner < 0 ? featherLevel(0, inner, outer) : 255);
        EXPECT_EQ(bands.back().to, outer);
        EXPECT_EQ(bands.back().levelTo, 0);
        for (size_t i = 0; i < bands.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bands[i].index, static_cast<int32_t>(i));
            EXPECT_NEAR(bands[i].levelTo, featherLevel(bands[i].to, inner, outer), 1e-3);
            EXPECT_LT(bands[i].levelTo, bands[i].levelFrom);
            // The last sub-band is exempt because it takes whatever is left: about 1.4 pixels for
            // feather 10, and the whole pixel for feather 1.
            if (i + 1 < bands.size()) {
                EXPECT_GT(bands[i].to - bands[i].from, wipeMinBandWidth);
            }
            // Neighbours share both distance and level, so the feather has neither gaps nor jumps.
            if (i > 0) {
                EXPECT_EQ(bands[i].from, bands[i - 1].to);
                EXPECT_EQ(bands[i].levelFrom, bands[i - 1].levelTo);
            }
        }
    }
}

TEST(WipeTransition, ZeroFeatherIsAHardEdge) {
    const Rect rect{0, 0, 200, 100};
    // The front at half of 200 falls exactly on the column line at 100, where a zero-width band
    // could end up in the cell on either side.
    const float columns[5] = {0, 50, 100, 150, 200};
    const float rows[2] = {0, 100};
    auto mesh = makeRef<RecordingGridMesh>(columns, rows);
    auto wipe = makeRef<BandRecordingWipe>();
    test::layOut(*wipe, rect, 0);
    test::drawAt(*wipe, *mesh, 0.5f);
    // The core and a zero-width band on its edge, no gap between them.
    ASSERT_EQ(wipe->bands.size(), 2u);
    EXPECT_EQ(wipe->bands[0].index, wipeCoreBandIndex);
    EXPECT_EQ(wipe->bands[0].to, 100);
    EXPECT_EQ(wipe->bands[1].from, 100);
    EXPECT_EQ(wipe->bands[1].to, 100);
    EXPECT_EQ(wipe->bands[1].levelFrom, 255);
    EXPECT_EQ(wipe->bands[1].levelTo, 0);
    const test::DrawnAreas areas = test::drawnAreas(*mesh);
    EXPECT_NEAR(areas.opaque, 100 * 100, 1e-6);
    EXPECT_EQ(areas.translucent, 0);
    for (const TriangleVertices& t : test::drawnTriangles(*mesh))
        for (const Vec3& v : t) EXPECT_TRUE(v.x <= 100 || v.z == 255) << v.x;

    // At the end the front sits at the reach: the core alone.
    wipe->bands.clear();
    // Fraction 1 puts the front at 200, the rectangle's far edge, so no edge band follows the
    // core.
    test::drawAt(*wipe, *mesh, 1);
    ASSERT_EQ(wipe->bands.size(), 1u);
    EXPECT_EQ(wipe->bands[0].to, 200);
}

// The reach is 200 + 60, so at the half the feather runs from 70 to 130. Each vertex there is
// compared with the curve, whether it ends a band or comes from a cell cutting through one.
TEST(WipeTransition, LevelFallsMonotonicallyAcrossTheFeather) {
    // Columns every 7 pixels cut the bands, so crossings inside them are read too.
    std::vector<float> columns;
    for (float x = 0; x <= 203; x += 7) columns.push_back(x);
    const float rows[3] = {0, 30, 100};
    auto mesh = makeRef<RecordingGridMesh>(columns, rows);
    auto wipe = makeRef<BandRecordingWipe>();
    test::layOut(*wipe, Rect{0, 0, 200, 100}, 60);
    test::drawAt(*wipe, *mesh, 0.5f);
    const float outer = wipe->reach() * 0.5f;
    const float inner = outer - 60;
    // One band's linear step: the largest level drop across a sub-band.
    float step = 0;
    // Inside a band the level is a straight line between two points of a falling curve. Line and
    // curve both stay between the band's end levels, so they differ by no more than its drop. The
    // core adds a drop of 0.
    for (const Band& b : wipe->bands) step = std::max(step, b.levelFrom - b.levelTo);
    std::vector<Vec3> vertices;
    for (const TriangleVertices& t : test::drawnTriangles(*mesh)) vertices.insert(vertices.end(), t.begin(), t.end());
    // Vertices with the same x may end up in any order, so those from different rows and cells
    // have to agree in level within the tolerance below.
    std::sort(vertices.begin(), vertices.end(), [](const Vec3& a, const Vec3& b) { return a.x < b.x; });
    ASSERT_FALSE(vertices.empty());
    EXPECT_EQ(vertices.front().z, 255);
    EXPECT_EQ(vertices.back().x, outer);
    EXPECT_NEAR(vertices.back().z, 0, 1e-4);
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vec3& v = vertices[i];
        SCOPED_TRACE(v.x);
        if (i > 0) {
            EXPECT_LE(v.z, vertices[i - 1].z + 1e-3);
        }
        if (v.x <= inner) {
            EXPECT_EQ(v.z, 255);
        } else {
            EXPECT_LE(std::fabs(v.z - featherLevel(v.x, inner, outer)), step);
        }
    }
}

// A named way to make a wipe. The name goes into the failure trace, and its beginning also decides
// the tolerance for circles.
struct WipeCase {
    std::string what;
    // A factory rather than a finished wipe, because each run changes the layout and the direction
    // and should begin with a new object.
    std::function<Ref<WipeTransition>()> make;
};

// Gives 42 cases: two straight wipes from 5 origins, three centre reveals from 8, and two diagonal
// kinds from 4 corners.
std::vector<WipeCase> everyShape() {
    std::vector<WipeCase> cases;
    const auto at = [](float x, float y) { return " at " + std::to_string(x) + ", " + std::to_string(y); };
    // The straight wipes start from the middle or an edge.
    const float straightOrigins[][2] = {{0.5f, 0.5f}, {0.1f, 0.9f}, {1, 0.5f}, {0, 0}, {0.3f, 1}};
    for (const auto& o : straightOrigins) {
        const float x = o[0], y = o[1];
        // The lambdas capture by value, since they are called long after the loop's x and y are
        // gone.
        cases.push_back({"horizontal" + at(x, y), [=] { return makeRef<HorizontalWipeTransition>(x, y); }});
        cases.push_back({"vertical" + at(x, y), [=] { return makeRef<VerticalWipeTransition>(x, y); }});
    }
    // The centre reveals from anywhere, outside the rectangle too.
    const float centreOrigins[][2] = {{0.5f, 0.5f}, {0.1f, 0.9f}, {1, 0.5f},   {-0.5f, 0.5f},
                                      {0.5f, -1},   {1.5f, 2},    {-0.3f, -2}, {0.2f, 1.4f}};
    for (const auto& o : centreOrigins) {
        const float x = o[0], y = o[1];
        cases.push_back({"circle" + at(x, y), [=] { return makeRef<CircleWipeTransition>(x, y, false); }});
        cases.push_back({"diamond" + at(x, y), [=] { return makeRef<DiamondWipeTransition>(x, y); }});
        cases.push_back({"box" + at(x, y), [=] { return makeRef<BoxWipeTransition>(x, y); }});
    }
    for (const int32_t kind : {diagonalFromMiddle, diagonalFromCorner})
        for (int32_t corner = 1; corner <= 4; ++corner)
            cases.push_back({"diagonal " + std::to_string(kind) + " corner " + std::to_string(corner),
                             [=] { return makeRef<DiagonalWipeTransition>(kind, corner); }});
    return cases;
}

// Runs each shape with and without a feather, in its own direction and in the reverse one. The
// summed areas would show a gap or an overlap where pieces meet at the uneven cell borders.
TEST(WipeTransition, RevealsNothingAtTheStartAndAllAtTheEnd) {
    // 101 x 50 (an odd w + h), cut into cells that the pieces fall into.
    const Rect rect{10, 20, 111, 70};
    const float columns[4] = {10, 47, 80, 111};
    const float rows[3] = {20, 41, 70};
    auto mesh = makeRef<RecordingGridMesh>(columns, rows);
    const double area = 101.0 * 50;
    for (const float feather : {0.0f, 12.0f}) {
        for (const bool closing : {false, true}) {
            for (const WipeCase& c : everyShape()) {
                SCOPED_TRACE(testing::Message() << c.what << ", feather " << feather << (closing ? ", closing" : ""));
                Ref<WipeTransition> wipe = c.make();
                // The middle diagonal of corners 1 and 3 closes by itself.
                if (closing) wipe->drawsOldPicture = !wipe->drawsOldPicture;
                test::layOut(*wipe, rect, feather);
                // The circle's chords cut slightly inside its arcs at the far corner.
                const double tolerance = c.what.starts_with("circle") ? 0.25 : 0.02;
                // The fraction at which the drawn picture fills the rectangle. An old picture
                // starts whole and shrinks away, so it is 0 there; a new one grows until 1.
                const float covered = wipe->drawsOldPicture ? 0 : 1;
                test::drawAt(*wipe, *mesh, 1 - covered);
                // The list itself must be empty, which is stricter than an area of 0: triangles
                // without area would fail too.
                EXPECT_TRUE(test::drawnTriangles(*mesh).empty());
                test::drawAt(*wipe, *mesh, covered);
                const test::DrawnAreas areas = test::drawnAreas(*mesh);
                EXPECT_NEAR(areas.opaque, area, tolerance);
                EXPECT_NEAR(areas.translucent, 0, tolerance);
                // Half way, part of the rectangle is revealed and part is not.
                test::drawAt(*wipe, *mesh, 0.5f);
                const test::DrawnAreas half = test::drawnAreas(*mesh);
                // The feather counts here because some shapes may have little that is fully opaque
                // at the half.
                EXPECT_GT(half.opaque + half.translucent, 0);
                EXPECT_LT(half.opaque, area - 1);
            }
        }
    }
}

TEST(WipeTransition, PlacementScalesAroundTheOrigin) {
    const Rect rect{10, 20, 110, 70};
    // Twice the size, elsewhere.
    const Rect placement{200, 300, 400, 400};
    const std::vector<WipeCase> cases = {
        {"circle", [] { return makeRef<CircleWipeTransition>(0.25f, 0.75f, false); }},
        {"box", [] { return makeRef<BoxWipeTransition>(0.25f, 0.75f); }},
        {"diagonal", [] { return makeRef<DiagonalWipeTransition>(diagonalFromMiddle, 2); }},
    };
    // A mesh of one cell has no inner borders. With more cells, the moved shape would be cut in
    // other places and its triangles could not be paired by index.
    auto mesh = test::wholeMesh();
    for (const WipeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<WipeTransition> wipe = c.make();
        test::layOut(*wipe, rect, 8);
        test::drawAt(*wipe, *mesh, 0.4f);
        const std::vector<TriangleVertices> atRect = test::drawnTriangles(*mesh);
        // Set after the layout and without a new one, so the placement has to take effect when
        // drawing.
        wipe->placementRect = placement;
        test::drawAt(*wipe, *mesh, 0.4f);
        const std::vector<TriangleVertices> placed = test::drawnTriangles(*mesh);
        // Equal counts show that the bands are still split by the laid-out distances; splitting by
        // the doubled ones could yield more sub-bands.
        ASSERT_EQ(placed.size(), atRect.size());
        ASSERT_FALSE(placed.empty());
        const Vec2 fraction = wipe->originFraction();
        const Vec2 origin = wipe->origin();
        EXPECT_FLOAT_EQ(origin.x, 10 + 100 * fraction.x);
        EXPECT_FLOAT_EQ(origin.y, 20 + 50 * fraction.y);
        const Vec2 anchor{200 + 200 * fraction.x, 300 + 100 * fraction.y};
        for (size_t i = 0; i < placed.size(); ++i) {
            for (int v = 0; v < 3; ++v) {
                const Vec3& a = atRect[i][v];
                const Vec3& b = placed[i][v];
                EXPECT_NEAR(b.x - anchor.x, 2 * (a.x - origin.x), 1e-3);
                EXPECT_NEAR(b.y - anchor.y, 2 * (a.y - origin.y), 1e-3);
                // Scaling moves the points but leaves their opacity as it was.
                EXPECT_EQ(b.z, a.z);
            }
        }
    }
}

// Covers no width, no height and neither. Any of these gives a reach of 0, without the feather of
// 5 being added.
TEST(WipeTransition, EmptyRectangleDrawsNothing) {
    auto mesh = test::wholeMesh();
    for (const Rect& rect : {Rect{0, 0, 0, 50}, Rect{0, 0, 100, 0}, Rect{}}) {
        auto wipe = makeRef<BoxWipeTransition>(0.5f, 0.5f);
        test::layOut(*wipe, rect, 5);
        EXPECT_EQ(wipe->reach(), 0);
        test::drawAt(*wipe, *mesh, 0.5f);
        EXPECT_TRUE(test::drawnTriangles(*mesh).empty());
        // The layer still opens and closes its one cell.
        EXPECT_EQ(mesh->callsOf(test::CellCall::begin).size(), 1u);
    }
}

} // namespace
} // namespace zt
