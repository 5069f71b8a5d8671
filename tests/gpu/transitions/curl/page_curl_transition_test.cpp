/*
 * Renders page curls into a mesh that records its calls, then checks the recorded triangles
 * instead of pixels. A curl comes either from the factory through a descriptor or straight from
 * makeCurl; CurlScene gives it geometry and progress and renders one frame, and batchesOf splits
 * the recording into cells. A textured triangle carries its flat place on the sheet in
 * texturePoints and its rolled place in positions, so most checks compare the two or add up areas.
 * The strip that does the rolling exists once a render has found visible cells, so a test has to
 * draw before it reads strip().
 */
#include "gpu/transitions/curl/page_curl_transition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "gpu/mesh/grid_cell.h"
#include "gpu/transitions/transition_constants.h"
#include "gpu/transitions/transition_factory.h"
#include "tests/gpu/support/recording_mesh.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::CellCall;
using test::RecordedCall;
using test::RecordingGridMesh;

// Position i in flags is the flag the tests call gi, and likewise ints hold p0, p1 and floats f0,
// f1. The lists may be shorter than the highest index the factory knows: a flag beyond the end
// counts as unset.
Ref<TransitionDescriptor> describeCurl(std::vector<uint8_t> flags, std::vector<int32_t> ints = {},
                                       std::vector<float> floats = {}) {
    auto d = makeRef<TransitionDescriptor>();
    // Kind 9 is the kind createTransition answers with a PageCurlTransition, which curlFrom
    // depends on.
    d->kind = 9;
    d->flags = std::move(flags);
    d->intParams = std::move(ints);
    d->floatParams = std::move(floats);
    return d;
}

// The width matters because the factory multiplies f0 by it to get the curl size; the height stays
// at 100.
Ref<PageCurlTransition> curlFrom(const TransitionDescriptor& d, int32_t width = 200) {
    Ref<Transition> t = createTransition(width, 100, d, nullptr);
    auto* curl = dynamic_cast<PageCurlTransition*>(t.get());
    // Records a failure without leaving the function, so after a failed cast the caller gets an
    // empty Ref and has to check it before use.
    EXPECT_NE(curl, nullptr);
    // The local t lets go of the object on return, so the result needs a reference of its own to
    // the same object.
    return Ref<PageCurlTransition>::share(curl);
}

// A 300 x 100 area in two columns and two rows.
struct CurlScene {
    // Cell borders, one more than there are cells. They have to stay declared above mesh, because
    // members are initialised in declaration order and the mesh is built from these arrays.
    const float columns[3] = {0, 150, 300};
    const float rows[3] = {0, 40, 100};
    Ref<RecordingGridMesh> mesh = makeRef<RecordingGridMesh>(columns, rows);

    // Renders one frame at the given fraction. Several calls with the same curl play successive
    // frames of one run, because the geometry is set just while the curl still reports a duration
    // of 0.
    void draw(PageCurlTransition& curl, float fraction) {
        if (curl.duration() == 0) curl.setGeometry(Rect{0, 0, 300, 100}, 1.0f, 0);
        curl.setProgress(fraction);
        // Leaves a single frame in the recording; the tests index its batches from 0 and would
        // otherwise read an earlier frame.
        mesh->clearCalls();
        curl.render(*mesh);
    }
};

// Builds a curl without the factory. The size is set before the first render because rendering
// raises too small a value and sizes the strip from it.
Ref<PageCurlTransition> makeCurl(int32_t kind, int32_t direction, int32_t size = 40) {
    auto curl = makeRef<PageCurlTransition>(kind, direction);
    curl->curlSize = size;
    return curl;
}

// The calls between a cell's begin and end, grouped per batch in order: front cells come first.
struct Batch {
    // Holds the cell's column and row and the textured and forceBlend settings that apply to the
    // draws after it.
    RecordedCall begin;
    std::vector<RecordedCall> draws;
};

// Opens a batch at each begin and adds later draws to the newest one; end calls are dropped. The
// recording must start with a begin, since back() on an empty vector is undefined. A cell with
// nothing to draw still yields a batch, so on the 2 x 2 scene indexes 0 to 3 are front cells and 4
// to 7 back cells whatever the progress.
std::vector<Batch> batchesOf(const RecordingGridMesh& mesh) {
    std::vector<Batch> batches;
    for (const RecordedCall& c : mesh.calls()) {
        if (c.call == CellCall::begin)
            batches.push_back({c, {}});
        else if (c.call != CellCall::end)
            batches.back().draws.push_back(c);
    }
    return batches;
}

// Adds up the triangles of batches from up to but not including to. Textured pieces are measured
// flat, by their texture points, so rolling does not shrink them and front plus back come to the
// whole sheet, 300 x 100 = 30000. Filled pieces are measured by their positions.
double areaOf(const std::vector<Batch>& batches, size_t from, size_t to) {
    double area = 0;
    for (size_t i = from; i < to; ++i)
        for (const RecordedCall& c : batches[i].draws)
            area += test::triangleArea(c.call == CellCall::fill3D ? c.positions : c.texturePoints);
    return area;
}

TEST(PageCurlTransition, FactoryReadsTheDescriptor) {
    struct Case {
        const char* what;
        std::vector<uint8_t> flags;
        int32_t kind, direction;
    };
    // Flag g1 adds 4 to the direction the other flags choose: g2 alone gives corner 3 and with g1
    // corner 7, while g1 alone lifts the default edge 1 to edge 5.
    const Case cases[] = {
        {"no flags", {}, pageCurlFromEdge, 1},
        {"g2", {0, 0, 1}, pageCurlFromCorner, 3},
        {"g3", {0, 0, 0, 1}, pageCurlFromEdge, 4},
        {"g4", {0, 0, 0, 0, 1}, pageCurlFromCorner, 4},
        {"g5", {0, 0, 0, 0, 0, 1}, pageCurlFromEdge, 3},
        {"g6", {0, 0, 0, 0, 0, 0, 1}, pageCurlFromEdge, 1},
        {"g7", {0, 0, 0, 0, 0, 0, 0, 1}, pageCurlFromCorner, 2},
        {"g8", {0, 0, 0, 0, 0, 0, 0, 0, 1}, pageCurlFromEdge, 2},
        {"g9", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, pageCurlFromCorner, 1},
        {"g1 with g2", {0, 1, 1}, pageCurlFromCorner, 7},
        {"g1 alone", {0, 1}, pageCurlFromEdge, 5},
        {"g3 decides the direction, g4 makes it a corner", {0, 0, 0, 1, 1}, pageCurlFromCorner, 4},
        {"g0 plays no part", {1, 0, 0, 0, 0, 0, 0, 0, 1}, pageCurlFromEdge, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Ref<PageCurlTransition> curl = curlFrom(*describeCurl(k.flags));
        // Stops here on an empty Ref, which the following lines would dereference.
        ASSERT_TRUE(curl);
        EXPECT_EQ(curl->curlKind(), k.kind);
        EXPECT_EQ(curl->direction(), k.direction);
        // Directions 5 to 8 move the old picture away, the lower four bring the new one in.
        EXPECT_EQ(curl->drawsOldPicture, k.direction > 4);
        EXPECT_TRUE(curl->extendsLayerEdges);
    }

    // p0 = 1 narrows the curl, f0 scales the width into the curl size, p1 is the back colour as a
    // COLORREF, g10 the solid back, g11 and f1 the strip option and its parameter.
    std::vector<uint8_t> flags(12, 0);
    // Twelve entries, so that g11 is the last valid index.
    flags[10] = flags[11] = 1;
    Ref<PageCurlTransition> curl = curlFrom(*describeCurl(flags, {1, 0x00336699}, {0.333f, 2.5f}));
    EXPECT_TRUE(curl->narrow);
    // 200 x 0.333 is 66.6, and the fraction is cut off, not rounded.
    EXPECT_EQ(curl->curlSize, 66);
    EXPECT_TRUE(curl->solidBack);
    // A COLORREF keeps red in its lowest byte, so 0x00336699 reads backwards: red 0x99, green
    // 0x66, blue 0x33.
    EXPECT_EQ(curl->backColour.red, 0x99);
    EXPECT_EQ(curl->backColour.green, 0x66);
    EXPECT_EQ(curl->backColour.blue, 0x33);
    EXPECT_TRUE(curl->stripOption);
    EXPECT_EQ(curl->stripParameter, 2.5f);

    // A p0 other than 1 leaves the curl wide. The negative size passes through the factory
    // unchanged, as the lower limit is applied at render time.
    curl = curlFrom(*describeCurl({}, {2}, {-1.0f}));
    EXPECT_FALSE(curl->narrow);
    EXPECT_EQ(curl->curlSize, -200);
    EXPECT_FALSE(curl->solidBack);
    EXPECT_FALSE(curl->stripOption);
    // A size factor from a document that no int32 holds saturates.
    curl = curlFrom(*describeCurl({}, {}, {std::numeric_limits<float>::infinity()}));
    EXPECT_EQ(curl->curlSize, std::numeric_limits<int32_t>::max());
    // NaN has no integer value and converting it directly would be undefined behaviour, so it has
    // to come out as 0.
    curl = curlFrom(*describeCurl({}, {}, {std::nanf("")}));
    EXPECT_EQ(curl->curlSize, 0);
}

TEST(PageCurlTransition, OrientationOfEachKindAndDirection) {
    // Indexed by direction - 1. The second half holds the opposite of the first: direction 1 rolls
    // right and 5 left, corner 1 down-right and 5 up-left. That goes with directions from 5 on
    // running the strip's range backwards.
    const int32_t edge[8] = {stripRight, stripDown, stripLeft, stripUp, stripLeft, stripUp, stripRight, stripDown};
    const int32_t corner[8] = {stripDownRight, stripDownLeft, stripUpLeft,    stripUpRight,
                               stripUpLeft,    stripUpRight,  stripDownRight, stripDownLeft};
    for (int32_t direction = 1; direction <= 8; ++direction) {
        EXPECT_EQ(pageCurlOrientation(pageCurlFromEdge, direction), edge[direction - 1]) << direction;
        EXPECT_EQ(pageCurlOrientation(pageCurlFromCorner, direction), corner[direction - 1]) << direction;
    }
    EXPECT_ASSERTION(pageCurlOrientation(13, 1), "kind 13");
    EXPECT_ASSERTION(pageCurlOrientation(pageCurlFromEdge, 9), "direction 9");
    // Construction alone asserts; no render is needed to notice a bad direction.
    EXPECT_ASSERTION(makeRef<PageCurlTransition>(pageCurlFromCorner, 0), "direction 0");

    // The strip is made on the first render with the orientation.
    CurlScene scene;
    // g1 with g2 gives corner direction 7, the seventh entry of the corner table, stripDownRight.
    const Ref<PageCurlTransition> curl = curlFrom(*describeCurl({0, 1, 1}));
    EXPECT_EQ(curl->strip(), nullptr);
    scene.draw(*curl, 0.5f);
    ASSERT_NE(curl->strip(), nullptr);
    EXPECT_EQ(curl->strip()->orientation(), stripDownRight);
}

TEST(PageCurlTransition, DirectionsFromFiveRunTheRangeBackwards) {
    for (int32_t direction = 1; direction <= 8; ++direction) {
        SCOPED_TRACE(direction);
        CurlScene scene;
        const auto curl = makeCurl(pageCurlFromEdge, direction);
        // The strip has to exist before its range can be asked, hence the draw at fraction 0
        // first.
        scene.draw(*curl, 0);
        float start = 0, end = 0;
        // Fills both variables by reference, in the strip's own order, which is the same for old
        // and new pictures; the transition does the swapping.
        curl->strip()->range(start, end);
        const bool old = direction > 4;
        EXPECT_EQ(curl->drawsOldPicture, old);
        EXPECT_EQ(curl->positionStart(), old ? end : start);
        EXPECT_EQ(curl->positionEnd(), old ? start : end);
        EXPECT_EQ(curl->strip()->position(), curl->positionStart());
        // The new picture starts rolled off and ends flat; the old one starts flat and ends
        // rolled off.
        const std::vector<Batch> first = batchesOf(*scene.mesh);
        ASSERT_EQ(first.size(), 8u);
        // Batches 0 to 3 show the front, 4 to 7 the back. For direction 1 the front area goes from
        // 0 to 30000 over the run and the back area from 30000 to 0; for direction 5 it is the
        // reverse.
        EXPECT_NEAR(areaOf(first, 0, 4), old ? 300 * 100 : 0, 0.05);
        EXPECT_NEAR(areaOf(first, 4, 8), old ? 0 : 300 * 100, 0.05);
        scene.draw(*curl, 1);
        EXPECT_EQ(curl->strip()->position(), curl->positionEnd());
        const std::vector<Batch> last = batchesOf(*scene.mesh);
        EXPECT_NEAR(areaOf(last, 0, 4), old ? 0 : 300 * 100, 0.05);
        EXPECT_NEAR(areaOf(last, 4, 8), old ? 300 * 100 : 0, 0.05);
    }
}

TEST(PageCurlTransition, FlatAndRolledOffAtTheEndsOfTheRun) {
    for (const int32_t kind : {pageCurlFromEdge, pageCurlFromCorner})
        for (int32_t direction = 1; direction <= 4; ++direction) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " direction " << direction);
            CurlScene scene;
            const auto curl = makeCurl(kind, direction);
            // Switches the strip option on for the even directions, so the end states are checked
            // with and without it for both kinds.
            curl->stripOption = direction % 2 == 0;
            curl->stripParameter = 1.5f;
            // Laid flat: every front triangle is drawn where its texture is, at depth 0, and the
            // back has nothing.
            scene.draw(*curl, 1);
            const std::vector<Batch> flat = batchesOf(*scene.mesh);
            for (size_t i = 0; i < flat.size(); ++i)
                for (const RecordedCall& c : flat[i].draws) {
                    ASSERT_LT(i, 4u) << "a back piece";
                    for (int v = 0; v < 3; ++v) {
                        EXPECT_NEAR(c.positions[v].x, c.texturePoints[v].x, 1e-3);
                        EXPECT_NEAR(c.positions[v].y, c.texturePoints[v].y, 1e-3);
                        EXPECT_NEAR(c.positions[v].z, 0, 1e-3);
                        // The z of a texture point is not a depth but the brightness level at that
                        // corner; a flat page is unshaded.
                        EXPECT_EQ(c.texturePoints[v].z, transitionFullLevel);
                    }
                }
            // Rolled off: no front piece, and every back piece lies outside the clip.
            scene.draw(*curl, 0);
            const std::vector<Batch> gone = batchesOf(*scene.mesh);
            for (size_t i = 0; i < gone.size(); ++i)
                for (const RecordedCall& c : gone[i].draws) {
                    ASSERT_GE(i, 4u) << "a front piece";
                    // Tests a single point with a small tolerance, so a corner lying on the page's
                    // border counts as outside.
                    const auto outside = [](const Vec3& p) {
                        return p.x <= 1e-3 || p.x >= 300 - 1e-3 || p.y <= 1e-3 || p.y >= 100 - 1e-3;
                    };
                    // A triangle lies outside when all its corners do beyond one edge.
                    for (int v = 0; v < 3; ++v) EXPECT_TRUE(outside(c.positions[v]));
                    // Corner tests alone are not enough: corners at (-10, 50), (310, 50) and (150,
                    // -10) are each outside, yet the triangle crosses the page. Its bounding box
                    // spans x from -10 to 310 and y from -10 to 50, so no single edge has it
                    // wholly beyond, and the check fails as it should.
                    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
                    for (const Vec3& p : c.positions) {
                        minX = std::min<double>(minX, p.x), maxX = std::max<double>(maxX, p.x);
                        minY = std::min<double>(minY, p.y), maxY = std::max<double>(maxY, p.y);
                    }
                    EXPECT_TRUE(maxX <= 1e-3 || minX >= 300 - 1e-3 || maxY <= 1e-3 || minY >= 100 - 1e-3);
                }
        }
}

TEST(PageCurlTransition, DrawsFrontThenBackCellByCellFromTheCurlsSide) {
    struct Case {
        int32_t kind, direction;
        // Pairs of column and row. Columns form the outer loop and rows the inner one, each
        // running up or down according to where the strip rolls.
        std::vector<std::pair<int32_t, int32_t>> order;
    };
    const Case cases[] = {
        {pageCurlFromEdge, 1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},   // right
        {pageCurlFromEdge, 3, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},   // left
        {pageCurlFromEdge, 4, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},   // up
        {pageCurlFromCorner, 2, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}}, // down-left
        {pageCurlFromCorner, 3, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}}, // up-left
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " direction " << k.direction);
        CurlScene scene;
        const auto curl = makeCurl(k.kind, k.direction);
        scene.draw(*curl, 0.5f);
        const std::vector<Batch> batches = batchesOf(*scene.mesh);
        ASSERT_EQ(batches.size(), 8u);
        for (size_t i = 0; i < batches.size(); ++i) {
            // The back pass visits the cells in the same order as the front pass, so batch 5 is
            // compared with entry 1.
            EXPECT_EQ(batches[i].begin.column, k.order[i % 4].first) << i;
            EXPECT_EQ(batches[i].begin.row, k.order[i % 4].second) << i;
            EXPECT_TRUE(batches[i].begin.textured);
            EXPECT_TRUE(batches[i].begin.forceBlend);
            for (const RecordedCall& c : batches[i].draws) EXPECT_EQ(c.call, CellCall::shaded3D);
        }
        // Every piece is drawn at the strip's rolled positions of its texture points, within its
        // cell.
        for (const Batch& b : batches)
            for (const RecordedCall& c : b.draws)
                for (int v = 0; v < 3; ++v) {
                    // Compared exactly, without a tolerance. That works because the strip still
                    // stands at the position of the frame just drawn, so transform repeats the
                    // same arithmetic.
                    const Vec3 rolled = curl->strip()->transform(c.texturePoints[v]);
                    EXPECT_EQ(rolled.x, c.positions[v].x);
                    EXPECT_EQ(rolled.y, c.positions[v].y);
                    EXPECT_EQ(rolled.z, c.positions[v].z);
                    EXPECT_GE(c.texturePoints[v].x, scene.columns[b.begin.column] - 1e-3);
                    EXPECT_LE(c.texturePoints[v].x, scene.columns[b.begin.column + 1] + 1e-3);
                    EXPECT_GE(c.texturePoints[v].y, scene.rows[b.begin.row] - 1e-3);
                    EXPECT_LE(c.texturePoints[v].y, scene.rows[b.begin.row + 1] + 1e-3);
                }
        // Halfway, both sides of the sheet show.
        EXPECT_GT(areaOf(batches, 0, 4), 0);
        EXPECT_GT(areaOf(batches, 4, 8), 0);
    }
}

// Half the cross product of two sides, with z ignored. The sign gives the winding: (0, 0), (10,
// 0), (0, 10) yields 50, and swapping the last two corners yields -50.
double signedArea(const TriangleVertices& t) {
    return ((t[1].x - t[0].x) * static_cast<double>(t[2].y - t[0].y) -
            (t[2].x - t[0].x) * static_cast<double>(t[1].y - t[0].y)) /
           2;
}

// Turning a piece over mirrors it on screen. Back triangles are therefore listed the other way
// round on the flat sheet, and after rolling both sides come out with a positive area.
TEST(PageCurlTransition, BackPiecesTurnTheirWindingSoThatBothSidesWindAlikeOnceRolled) {
    for (int32_t direction = 1; direction <= 8; ++direction) {
        SCOPED_TRACE(direction);
        CurlScene scene;
        // Odd directions curl from an edge and even ones from a corner, and 5 to 8 are also
        // narrow, so one loop mixes the variants.
        const auto curl = makeCurl(direction % 2 ? pageCurlFromEdge : pageCurlFromCorner, direction);
        curl->narrow = direction > 4;
        scene.draw(*curl, 0.4f);
        const std::vector<Batch> batches = batchesOf(*scene.mesh);
        int32_t checked = 0;
        for (size_t i = 0; i < batches.size(); ++i)
            for (const RecordedCall& c : batches[i].draws) {
                const bool back = i >= 4;
                const double flat = signedArea(c.texturePoints);
                const double rolled = signedArea(c.positions);
                // Slivers and pieces seen almost edge-on have an area near zero, where rounding
                // can decide the sign.
                if (std::fabs(flat) < 1e-2 || std::fabs(rolled) < 1e-2) continue;
                EXPECT_EQ(flat > 0, !back);
                EXPECT_GT(rolled, 0);
                ++checked;
            }
        // Without this the test would pass even if each triangle had been skipped.
        EXPECT_GT(checked, 0);
    }
}

TEST(PageCurlTransition, CurlSizeSetsTheRadiusAndTheStep) {
    struct Case {
        int32_t size;
        float radius;
        int32_t step;
    };
    // Sizes under curlMinSize, negative ones included, end up with radius 2. The steps fit a tenth
    // of the size, cut to an integer and at least 3, below 100, and a fixed 8 from there on: 45
    // gives 4, 99 gives 9, but 100 gives 8.
    const Case cases[] = {{1, 2, 3},   {-50, 2, 3},   {20, 20, 3},   {29, 29, 3}, {45, 45, 4},
                          {99, 99, 9}, {100, 100, 8}, {640, 640, 8}, {0, 2, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        // The size is clamped before the call, as rendering does.
        EXPECT_EQ(pageCurlStep(std::max(k.size, curlMinSize)), k.step);
        // One cell over a long sheet, so that the drawn pieces are the bands themselves.
        const float columns[2] = {0, 2000};
        const float rows[2] = {0, 50};
        const auto mesh = makeRef<RecordingGridMesh>(columns, rows);
        const auto curl = makeCurl(pageCurlFromEdge, 1, k.size);
        curl->setGeometry(Rect{0, 0, 2000, 50}, 1.0f, 0);
        curl->setProgress(0.5f);
        curl->render(*mesh);
        // Rendering writes the clamped size back into the public field.
        EXPECT_EQ(curl->curlSize, std::max(k.size, curlMinSize));
        EXPECT_EQ(curl->strip()->radius(), k.radius);
        EXPECT_EQ(curl->strip()->curlStep, k.step);
        // The recorded band lines inside the roll lie a step apart, from the curl line on.
        const double curlLine = curl->strip()->position();
        // The sheet wraps over half the roll's circumference, so on the flat sheet the rolled part
        // ends radius x pi past the curl line, about 141 further on for a radius of 45.
        const double wrap = curlLine + k.radius * std::numbers::pi;
        std::vector<float> xs;
        for (const RecordedCall& c : mesh->callsOf(CellCall::shaded3D))
            for (const Vec3& v : c.texturePoints)
                if (v.x >= curlLine - 1e-3 && v.x <= wrap + 1e-3) xs.push_back(v.x);
        std::sort(xs.begin(), xs.end());
        // Drops just exact repeats, and only neighbouring ones, hence the sort before it.
        // Neighbouring triangles share their band lines and record the same x more than once.
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        ASSERT_GE(xs.size(), 3u);
        // Counts gaps by width in thousandths, so float noise does not split equal bands: a step
        // of 4 is counted under key 4000.
        std::map<int32_t, int32_t> widths;
        for (size_t i = 0; i + 1 < xs.size(); ++i)
            ++widths[static_cast<int32_t>(std::lround((xs[i + 1] - xs[i]) * 1000))];
        // The bands that a cut (the fold line, the wrap point) shortens are the exceptions.
        EXPECT_EQ(widths.rbegin()->first, k.step * 1000);
        // There are size - 1 gaps, so size - 3 allows at most two shorter ones.
        EXPECT_GE(widths[k.step * 1000], static_cast<int32_t>(xs.size()) - 3);
        // When the curl line lies left of the sheet, the first recorded line is the sheet's own
        // edge at 0.
        EXPECT_FLOAT_EQ(xs.front(), static_cast<float>(std::max(curlLine, 0.0)));
    }
}

TEST(PageCurlTransition, SolidBackShadesTheBackColour) {
    const RgbTriple red = rgbTripleFromColorRef(0x0000FF);
    // The results fit channel x level / 256, cut to an integer: 200 x 80 / 256 = 62.5 gives 62.
    // Even level 255 therefore turns 255 into 254.
    EXPECT_EQ(pageCurlBackColor(red, 128), makeColor(127, 0, 0, 255));
    EXPECT_EQ(pageCurlBackColor(red, 127.6f), makeColor(127, 0, 0, 255));
    EXPECT_EQ(pageCurlBackColor(red, 127.4f), makeColor(126, 0, 0, 255));
    EXPECT_EQ(pageCurlBackColor(red, 255), makeColor(254, 0, 0, 255));
    EXPECT_EQ(pageCurlBackColor(makeRgbTriple(200, 100, 50), 80), makeColor(62, 31, 15, 255));

    // The same run with a textured and with a solid back: the solid one fills the same back
    // triangles in the shaded colour, untextured and unblended, and draws the front as before.
    CurlScene textured, solid;
    const auto plain = makeCurl(pageCurlFromEdge, 2);
    const auto coloured = makeCurl(pageCurlFromEdge, 2);
    coloured->solidBack = true;
    coloured->backColour = makeRgbTriple(255, 128, 10);
    textured.draw(*plain, 0.5f);
    solid.draw(*coloured, 0.5f);
    const std::vector<Batch> a = batchesOf(*textured.mesh);
    const std::vector<Batch> b = batchesOf(*solid.mesh);
    // Both recordings are walked with one index below, so their lengths must match first.
    ASSERT_EQ(a.size(), b.size());
    int32_t filled = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const bool back = i >= 4;
        EXPECT_EQ(b[i].begin.textured, !back);
        EXPECT_EQ(b[i].begin.forceBlend, !back);
        ASSERT_EQ(a[i].draws.size(), b[i].draws.size());
        for (size_t k = 0; k < a[i].draws.size(); ++k) {
            const RecordedCall& shaded = a[i].draws[k];
            const RecordedCall& other = b[i].draws[k];
            EXPECT_EQ(other.call, back ? CellCall::fill3D : CellCall::shaded3D);
            for (int v = 0; v < 3; ++v) {
                EXPECT_EQ(other.positions[v].x, shaded.positions[v].x);
                EXPECT_EQ(other.positions[v].z, shaded.positions[v].z);
                if (back) {
                    // The textured run carries the level of each corner in z; the filled run must
                    // have turned that same level into a colour, corner by corner.
                    EXPECT_EQ(other.colors[v], pageCurlBackColor(coloured->backColour, shaded.texturePoints[v].z));
                }
            }
            filled += back ? 1 : 0;
        }
    }
    // Makes sure that back triangles were really compared.
    EXPECT_GT(filled, 0);
}

TEST(PageCurlTransition, OnlyVisibleCellsAreSlicedAndDrawn) {
    // Three columns and two rows; the clip leaves out the first column and the top strip.
    const float columns[4] = {0, 100, 200, 300};
    const float rows[3] = {0, 50, 100};
    const auto mesh = makeRef<RecordingGridMesh>(columns, rows);
    // The first column ends at 100, left of the clip's 120, and drops out. The first row, 0 to 50,
    // is cut at 10 but stays.
    mesh->setClip(Rect{120, 10, 300, 100});
    const auto curl = makeCurl(pageCurlFromCorner, 1);
    curl->setGeometry(Rect{0, 0, 300, 100}, 1.0f, 0);
    curl->setProgress(0.5f);
    curl->render(*mesh);
    // Maps the position among the visible columns to the mesh's column number, so entry 0 stands
    // for column 1.
    EXPECT_EQ(curl->columnMap(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(curl->rowMap(), (std::vector<int32_t>{0, 1}));
    // The strip is laid over the visible part, not the whole area: it starts at the clip's corner
    // and is 300 - 120 = 180 wide.
    EXPECT_EQ(curl->strip()->startPoint().x, 120);
    EXPECT_EQ(curl->strip()->startPoint().y, 10);
    EXPECT_EQ(curl->strip()->size().x, 180);
    double area = 0;
    ASSERT_FALSE(mesh->calls().empty());
    for (const RecordedCall& c : mesh->calls()) {
        // Checked ahead of the filter below, so not even an empty batch may be opened for the
        // hidden column.
        EXPECT_NE(c.column, 0);
        if (c.call != CellCall::shaded3D) continue;
        area += test::triangleArea(c.texturePoints);
        for (const Vec3& v : c.texturePoints) {
            EXPECT_GE(v.x, 120 - 1e-3);
            EXPECT_GE(v.y, 10 - 1e-3);
        }
    }
    // Front and back pieces together cover the visible 180 x 90 = 16200 once.
    EXPECT_NEAR(area, 180 * 90, 0.05);
}

TEST(PageCurlTransition, NothingVisibleDrawsNothingUntilSomethingIs) {
    CurlScene scene;
    // Lies wholly right of the mesh, which ends at 300.
    scene.mesh->setClip(Rect{400, 0, 500, 100});
    const auto curl = makeCurl(pageCurlFromEdge, 1);
    scene.draw(*curl, 0.5f);
    EXPECT_TRUE(scene.mesh->calls().empty());
    // A render without visible cells leaves the strip null, so strip() must be checked after such
    // a frame. The next render that finds cells creates it.
    EXPECT_EQ(curl->strip(), nullptr);
    scene.mesh->setClip(Rect{0, 0, 300, 100});
    scene.draw(*curl, 0.5f);
    EXPECT_NE(curl->strip(), nullptr);
    EXPECT_EQ(batchesOf(*scene.mesh).size(), 8u);
}

// The strip outlives a frame, so moving to 0.7 and back to 0.3 shows whether anything of the frame
// in between lingers. The values are compared exactly.
TEST(PageCurlTransition, RendersTheSameFrameTheSameWayAgain) {
    CurlScene scene;
    const auto curl = makeCurl(pageCurlFromCorner, 6);
    scene.draw(*curl, 0.3f);
    // A copy, because the next draw clears the recording; the later result can be a reference, as
    // nothing is drawn after it.
    const std::vector<RecordedCall> first = scene.mesh->calls();
    scene.draw(*curl, 0.7f);
    scene.draw(*curl, 0.3f);
    const std::vector<RecordedCall>& again = scene.mesh->calls();
    ASSERT_EQ(first.size(), again.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].call, again[i].call);
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(first[i].positions[v].x, again[i].positions[v].x);
            EXPECT_EQ(first[i].texturePoints[v].y, again[i].texturePoints[v].y);
        }
    }
}

} // namespace
} // namespace zt
