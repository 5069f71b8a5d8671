/*
 * Lays out and draws plain, textured, translucent and feathered quads through the render context,
 * then compares the results with corners, coordinates and colours worked out by hand. Layout tests
 * read the sixteen points straight from the layout. Drawing tests count the draws the device has
 * recorded, make one call and decode the raw vertex bytes of the last record, so they check what
 * was handed to Direct3D and not pixels. The fixture opens a frame on a 64 by 48 window before
 * each test, and the eye it keeps is the one the flat and edge-on layouts are measured from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "drawing/geometry/affine_basis.h"
#include "foundation/core/assert.h"
#include "gpu/context/camera.h"
#include "gpu/context/feathered_quad_layout.h"
#include "gpu/context/render_context.h"
#include "gpu/context/vertex_batch.h"
#include "gpu/resources/device_vertex_buffer.h"
#include "host/d3d9/null/records.h"
#include "tests/gpu/context/context_fixture.h"
#include "tests/gpu/context/filled_texture.h"

namespace zt {
namespace {

using namespace host;

// The third axis is the cross product of the other two, so a basis is given by its origin and two
// in-plane axes alone.
AffineBasis3 basisOf(Vec3 origin, Vec3 axis1, Vec3 axis2) {
    AffineBasis3 basis;
    initAffineBasis3(basis, origin, axis1, axis2, crossVec3(axis1, axis2));
    return basis;
}

const AffineBasis3 flatBasis = basisOf({}, {1, 0, 0}, {0, 1, 0});
// 40 by 32 units and away from the origin, so a lost offset or swapped sides show up in the
// expected numbers.
const RectF quadRect{10, 8, 50, 40};

class Quads : public test::Context {
protected:
    // The base fixture has to run first because it supplies the context. The window size matters
    // to the flat tests: at 64 by 48 one pixel is one unit in the plane z = 0, which is why their
    // ring lies exactly one unit out.
    void SetUp() override {
        Context::SetUp();
        context->setWindow(window({0, 0, 64, 48}));
        context->beginFrame();
        ASSERT_TRUE(context->isReady());
        eye = context->eye();
    }
    void TearDown() override {
        // A frame still open is closed before the base fixture takes the context down; a test that
        // ended its own frame is left alone.
        if (context->frameDepth() > 0) context->endFrame(false);
        Context::TearDown();
    }

    // The vertices of the last draw: the context's batch holds a colour and two coordinate sets.
    struct Drawn {
        Vec3 p;
        Color colour;
        Vec2 uv[2];
    };
    // Records pile up over the frame, so tests take this count before a call and expect it to grow
    // by one, or not at all.
    size_t draws() { return backend->lastDevice()->draws.size(); }
    // Turns the last record back into vertices. At least one draw must have been recorded, since
    // back() of an empty list is undefined; callers check draws() first.
    std::vector<Drawn> lastDraw() {
        const d3d9::DrawRecord& draw = backend->lastDevice()->draws.back();
        // The offsets come from the same layout description the batch is expected to use; the
        // stride check reports a mismatch that would make every decoded field meaningless.
        const VertexLayout layout = vertexLayout(vertexComponentDiffuse, 2);
        EXPECT_EQ(draw.state.streamStride, static_cast<UINT>(layout.stride));
        // Assumes a triangle list, three vertices of its own per primitive: a quad of two
        // triangles gives 6 entries, with shared corners repeated.
        std::vector<Drawn> out(draw.primitiveCount * 3);
        for (size_t i = 0; i < out.size(); ++i) {
            const uint8_t* v = draw.vertices.data() + i * static_cast<size_t>(layout.stride);
            // The position stands at offset 0 of a vertex. Copying bytes avoids reading floats
            // through a byte pointer.
            std::memcpy(&out[i].p, v, sizeof(Vec3));
            std::memcpy(&out[i].colour, v + layout.diffuseOffset, 4);
            // The size of the whole array, so both coordinate sets are copied at once; they must
            // lie next to each other in the vertex.
            std::memcpy(out[i].uv, v + layout.texCoordOffset, sizeof out[i].uv);
        }
        return out;
    }

    // Taken in SetUp. A test that changes the viewport asks the context again instead of using
    // this one.
    Vec3 eye;
};

// The index only labels failures. The tolerance leaves room for float rounding in the projection
// and back.
void expectPoint(const Vec3& got, const Vec3& want, int index) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << "point " << index;
    EXPECT_NEAR(got.y, want.y, 1e-4) << "point " << index;
    EXPECT_NEAR(got.z, want.z, 1e-4) << "point " << index;
}

// The ring of a flat quad one pixel out on each feathered edge; the others stay on the corners.
TEST_F(Quads, TheRingOfAFlatQuadLiesOnePixelOutOnTheFeatheredEdges) {
    const float l = quadRect.left, t = quadRect.top, r = quadRect.right, b = quadRect.bottom;
    // Runs through every value up to featherAllEdges, so edges are tried alone and in combination.
    for (uint8_t edges = 0; edges <= featherAllEdges; ++edges) {
        SCOPED_TRACE(int(edges));
        FeatheredQuadLayout layout;
        // The result is the set of edges really feathered; for a quad seen face on, that is all
        // that were asked for.
        EXPECT_EQ(context->layoutFeatheredQuad(layout, flatBasis, {}, eye, quadRect, edges), edges);
        const float dl = edges & featherLeft ? 1.0f : 0.0f, dt = edges & featherTop ? 1.0f : 0.0f;
        const float dr = edges & featherRight ? 1.0f : 0.0f, db = edges & featherBottom ? 1.0f : 0.0f;
        // Four rows of four points, with the quad's own corners at 5, 6, 9 and 10. With only the
        // left edge feathered, point 0 is (9, 8, 0) and point 5 is (10, 8, 0); with the top one
        // too, point 0 moves to (9, 7, 0).
        const Vec3 want[featheredQuadPoints] = {
            {l - dl, t - dt, 0}, {l, t - dt, 0}, {r, t - dt, 0}, {r + dr, t - dt, 0}, {l - dl, t, 0}, {l, t, 0},
            {r, t, 0},           {r + dr, t, 0}, {l - dl, b, 0}, {l, b, 0},           {r, b, 0},      {r + dr, b, 0},
            {l - dl, b + db, 0}, {l, b + db, 0}, {r, b + db, 0}, {r + dr, b + db, 0},
        };
        for (int i = 0; i < featheredQuadPoints; ++i) expectPoint(layout.points[i], want[i], i);
    }
}

TEST_F(Quads, TheRingTakesTheCoordinatesOfItsNearestCorner) {
    FeatheredQuadLayout layout;
    context->layoutFeatheredQuad(layout, flatBasis, {3, 4}, eye, quadRect, featherAllEdges);
    const float l = quadRect.left, t = quadRect.top, r = quadRect.right, b = quadRect.bottom;
    // Point 0 lies outside the quad yet has the coordinates of point 5, (10, 8), so the fading
    // ring repeats the picture's edge and never samples beyond the rectangle.
    const Vec2 want[featheredQuadPoints] = {{l, t}, {l, t}, {r, t}, {r, t}, {l, t}, {l, t}, {r, t}, {r, t},
                                            {l, b}, {l, b}, {r, b}, {r, b}, {l, b}, {l, b}, {r, b}, {r, b}};
    for (int i = 0; i < featheredQuadPoints; ++i) {
        EXPECT_EQ(layout.coordinates[i].x, want[i].x) << i;
        EXPECT_EQ(layout.coordinates[i].y, want[i].y) << i;
    }
    // The eye offset moves the quad, not its coordinates.
    expectPoint(layout.points[5], {l - 3, t - 4, 0}, 5);
}

// A tilted quad, a mirrored one and one at a zoom of 2: the ring projects one pixel outside the
// quad's projected corners wherever they are.
TEST_F(Quads, TheRingIsOnePixelOutOnTheScreenAtAnyDepthTurnAndZoom) {
    // Starts from the viewport in force and changes only the scene rectangle: 32 by 24 units over
    // 64 by 48 pixels, so half a unit per pixel.
    ViewportSpec zoomed;
    context->viewportSpec(zoomed);
    zoomed.sceneRect = {0, 0, 32, 24};
    const struct {
        const char* name;
        AffineBasis3 basis;
        bool zoom;
    } cases[] = {
        {"tilted", basisOf({4, 2, 30}, {1, 0, 0.6f}, {0, 1, -0.3f}), false},
        {"mirrored", basisOf({60, 0, 0}, {-1, 0, 0}, {0, 1, 0}), false},
        {"zoomed", basisOf({-4, -4, 10}, {0.5f, 0, 0}, {0, 0.5f, 0.2f}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The viewport is not put back afterwards, so the zoomed case must stay last: the cases
        // before it need the plain one, and the check after the loop needs this one.
        if (c.zoom) context->setViewport(zoomed);
        const double pixel = context->unitsPerPixelX();
        // Read after the viewport change, so the layout and the projection below use the same eye.
        const Vec3 e = context->eye();
        FeatheredQuadLayout layout;
        context->layoutFeatheredQuad(layout, c.basis, {}, e, quadRect, featherAllEdges);
        const auto screen = [&](int i) { return projectPoint(layout.points[i], e, cameraTangent); };
        // Each ring point off an edge is one pixel (its larger component) from its corner, on
        // the side away from the quad's opposite corner.
        const struct {
            // The ring points straight out from an edge, two per edge. Ring point 1 lies above
            // corner 5, whose neighbour on the other side is 9; ring point 4 lies left of 5,
            // opposite 6. The four outermost points 0, 3, 12 and 15 are not measured here.
            int ring, corner, opposite;
        } moves[] = {{1, 5, 9}, {4, 5, 6}, {2, 6, 10}, {7, 6, 5}, {8, 9, 10}, {13, 9, 5}, {11, 10, 9}, {14, 10, 6}};
        for (const auto& m : moves) {
            const Vec2 move = deltaVec2(screen(m.corner), screen(m.ring));
            const Vec2 inward = deltaVec2(screen(m.corner), screen(m.opposite));
            // The larger component is measured, not the length: a move of 1 by 0.3 pixels along a
            // slanted edge still counts as one pixel. The tolerance scales with the pixel, so
            // zooming does not loosen it.
            EXPECT_NEAR(std::max(std::fabs(move.x), std::fabs(move.y)), pixel, 1e-3 * pixel) << m.ring;
            // Both moves start at the corner, so a negative product means they point apart. This
            // catches a ring laid inside the quad, which the distance alone would accept, as with
            // the mirrored basis.
            EXPECT_LT(dotVec2(move, inward), 0) << m.ring;
        }
    }
    EXPECT_EQ(context->unitsPerPixelX(), 0.5);
}

// Seen edge-on (the eye lies in the quad's plane), and nearly so, the quad draws as a line:
// nothing is feathered and the ring stays on the corners.
TEST_F(Quads, AQuadSeenNearlyEdgeOnIsNotFeathered) {
    for (const float x : {eye.x, eye.x + 0.01f}) {
        // The axes run along z and y, so the whole quad lies in a plane of constant x: through the
        // eye at first, then 0.01 beside it.
        const AffineBasis3 edgeOn = basisOf({x, 0, 0}, {0, 0, 1}, {0, 1, 0});
        FeatheredQuadLayout layout;
        EXPECT_EQ(context->layoutFeatheredQuad(layout, edgeOn, {}, eye, quadRect, featherAllEdges), 0) << x;
        // Naming the pair type once lets the list's type be deduced for the other braces.
        for (const auto& [ring, corner] : {std::pair{0, 5}, {1, 5}, {4, 5}, {3, 6}, {12, 9}, {15, 10}, {14, 10}})
            expectPoint(layout.points[ring], layout.points[corner], ring);
    }
    // The counterpart: steep, but wide enough on screen to feather. Its left edge is at eye.x + 7
    // and z = 10, its right edge at eye.x + 15 and z = 50.
    const AffineBasis3 turned = basisOf({eye.x + 5, 0, 0}, {0.2f, 0, 1}, {0, 1, 0});
    FeatheredQuadLayout layout;
    EXPECT_EQ(context->layoutFeatheredQuad(layout, turned, {}, eye, quadRect, featherAllEdges), featherAllEdges);
}

TEST_F(Quads, AFilledQuadTakesP3AsTheCornerOppositeP0) {
    // p3 is off the parallelogram of the others, where p1 + p2 - p0 would give z = 0, so a corner
    // derived instead of taken from the argument fails.
    const Vec3 p0{1, 2, 0}, p1{30, 2, 5}, p2{1, 40, -5}, p3{30, 40, 10};
    const Color c0 = 0xFF000001, c1 = 0xFF000002, c2 = 0xFF000003, c3 = 0x80000004;
    const size_t before = draws();
    context->fillQuad(p0, p1, p2, p3, c0, c1, c2, c3);
    ASSERT_EQ(draws(), before + 1);
    const std::vector<Drawn> got = lastDraw();
    // Two triangles sharing the diagonal from p1 to p2, both in the same turning direction.
    const Vec3 points[] = {p0, p1, p2, p1, p3, p2};
    const Color colours[] = {c0, c1, c2, c1, c3, c2};
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        expectPoint(got[i].p, points[i], static_cast<int>(i));
        EXPECT_EQ(got[i].colour, colours[i]) << i;
    }
}

// Two textures over the quad of the first one's rectangle, each sampled over its own rectangle.
TEST_F(Quads, ATexturedQuadTakesEachTexturesRectangleAsItsCoordinates) {
    Ref<test::FilledTexture> a = test::FilledTexture::create(context.get(), {64, 32}, 0xFFFFFFFF, false);
    Ref<test::FilledTexture> b = test::FilledTexture::create(context.get(), {32, 32}, 0xFFFFFFFF, false);
    GpuTexture* const textures[] = {a.get(), b.get()};
    // Different sizes and rectangles, so coordinates divided by the wrong texture's size or taken
    // from the wrong rectangle cannot match.
    const RectF rects[] = {{8, 4, 40, 20}, {0, 0, 16, 32}};
    const AffineBasis3 basis = basisOf({5, 6, 0}, {1, 0, 0}, {0, 2, 1});
    const Color bl = 0x10000001, tl = 0x20000002, br = 0x30000003, tr = 0x40000004;
    const size_t before = draws();
    // The offset equals the first rectangle's top-left, which therefore lands on the basis origin.
    // For the bottom-left corner v is 20 - 4 = 16, giving y = 6 + 2 * 16 = 38 and z = 16.
    context->drawTexturedQuad(textures, 2, basis, {8, 4}, rects, bl, tl, br, tr);
    ASSERT_EQ(draws(), before + 1);
    const std::vector<Drawn> got = lastDraw();
    ASSERT_EQ(got.size(), 6u);
    // Corners bottom-left, top-left, bottom-right, top-right: origin + u (x - 8) + v (y - 4).
    const Vec3 corners[] = {{5, 38, 16}, {5, 6, 0}, {37, 38, 16}, {37, 6, 0}};
    const Vec2 uvA[] = {
        {8.0f / 64, 20.0f / 32}, {8.0f / 64, 4.0f / 32}, {40.0f / 64, 20.0f / 32}, {40.0f / 64, 4.0f / 32}};
    const Vec2 uvB[] = {{0, 1}, {0, 0}, {0.5f, 1}, {0.5f, 0}};
    const Color colours[] = {bl, tl, br, tr};
    // The second triangle starts 2, 1 and not 1, 2, which keeps the turning direction of the
    // first.
    const int order[] = {0, 1, 2, 2, 1, 3};
    for (size_t i = 0; i < 6; ++i) {
        const int corner = order[i];
        expectPoint(got[i].p, corners[corner], static_cast<int>(i));
        EXPECT_EQ(got[i].colour, colours[corner]) << i;
        EXPECT_FLOAT_EQ(got[i].uv[0].x, uvA[corner].x) << i;
        EXPECT_FLOAT_EQ(got[i].uv[0].y, uvA[corner].y) << i;
        EXPECT_FLOAT_EQ(got[i].uv[1].x, uvB[corner].x) << i;
        EXPECT_FLOAT_EQ(got[i].uv[1].y, uvB[corner].y) << i;
    }
    // The flag is down after a draw with translucent colours, so it does not carry over to
    // whatever the batch draws next.
    EXPECT_FALSE(context->batch()->vertexAlpha);
}

// White at the opacity, and for a premultiplied texture the opacity on every channel.
TEST_F(Quads, AnOpacityQuadIsWhiteAtTheOpacityAndNothingAtZero) {
    for (const bool premultiplied : {false, true}) {
        SCOPED_TRACE(premultiplied);
        Ref<test::FilledTexture> texture =
            test::FilledTexture::create(context.get(), {32, 32}, 0x80402010, premultiplied);
        texture->opacity = 0;
        const size_t before = draws();
        context->drawOpacityQuad(texture.get(), flatBasis, {}, {0, 0, 32, 32});
        EXPECT_EQ(draws(), before);
        texture->opacity = 0x60;
        context->drawOpacityQuad(texture.get(), flatBasis, {}, {0, 0, 32, 32});
        ASSERT_EQ(draws(), before + 1);
        // Premultiplied texels already contain their alpha, so fading must scale colour and alpha
        // alike: 0x60 in all four bytes. Otherwise only alpha fades and white leaves the texel's
        // colour as it is.
        for (const Drawn& v : lastDraw()) EXPECT_EQ(v.colour, premultiplied ? 0x60606060u : 0x60FFFFFFu);
    }
    EXPECT_THROW(context->drawOpacityQuad(nullptr, flatBasis, {}, {0, 0, 1, 1}), AssertionFailure);
}

// A layout whose point i stands at x = i, so each drawn vertex names its point.
FeatheredQuadLayout numberedLayout() {
    FeatheredQuadLayout layout;
    for (int i = 0; i < featheredQuadPoints; ++i) {
        // Coordinates are the position with x and y swapped, so a vertex shows which of the two
        // was used: point 5 stands at (5, 10) with coordinates (10, 5).
        layout.points[i] = {static_cast<float>(i), static_cast<float>(2 * i), 0};
        layout.coordinates[i] = {static_cast<float>(2 * i), static_cast<float>(i)};
    }
    return layout;
}

TEST_F(Quads, FeatheredQuadsDrawTheirCellsInOrder) {
    using Triangles = std::vector<std::array<int, 3>>;
    // Each cell of the grid is two triangles, from one cell without feathering to nine cells, 18
    // triangles, with every edge. A single feathered edge draws its outer cell before the inner
    // one; the combinations go row by row from the top, left to right.
    const struct {
        uint8_t edges;
        Triangles triangles;
    } cases[] = {
        {0, {{9, 5, 10}, {10, 5, 6}}},
        {featherLeft, {{8, 4, 9}, {9, 4, 5}, {9, 5, 10}, {10, 5, 6}}},
        {featherTop, {{1, 2, 5}, {5, 2, 6}, {5, 6, 9}, {9, 6, 10}}},
        {featherRight, {{7, 11, 6}, {6, 11, 10}, {6, 10, 5}, {5, 10, 9}}},
        {featherBottom, {{14, 13, 10}, {10, 13, 9}, {10, 9, 6}, {6, 9, 5}}},
        {featherLeft | featherTop,
         {{4, 0, 5}, {5, 0, 1}, {5, 1, 6}, {6, 1, 2}, {8, 4, 9}, {9, 4, 5}, {9, 5, 10}, {10, 5, 6}}},
        {featherLeft | featherRight, {{8, 4, 9}, {9, 4, 5}, {9, 5, 10}, {10, 5, 6}, {10, 6, 11}, {11, 6, 7}}},
        {featherAllEdges,
         {{4, 0, 5},
          {5, 0, 1},
          {5, 1, 6},
          {6, 1, 2},
          {6, 2, 7},
          {7, 2, 3},
          {8, 4, 9},
          {9, 4, 5},
          {9, 5, 10},
          {10, 5, 6},
          {10, 6, 11},
          {11, 6, 7},
          {12, 8, 13},
          {13, 8, 9},
          {13, 9, 14},
          {14, 9, 10},
          {14, 10, 15},
          {15, 10, 11}}},
    };
    const FeatheredQuadLayout layout = numberedLayout();
    const Color tl = 0x80000001, tr = 0x90000002, bl = 0xA0000003, br = 0xB0000004;
    // Each point takes the colour of its nearest corner, so every quarter of the grid has one
    // colour.
    const Color quadrant[16] = {tl, tl, tr, tr, tl, tl, tr, tr, bl, bl, br, br, bl, bl, br, br};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.edges));
        const size_t before = draws();
        context->drawFeatheredQuad({}, 0, layout, tl, tr, bl, br, c.edges);
        ASSERT_EQ(draws(), before + 1);
        const std::vector<Drawn> got = lastDraw();
        ASSERT_EQ(got.size(), c.triangles.size() * 3);
        for (size_t t = 0; t < c.triangles.size(); ++t) {
            for (size_t k = 0; k < 3; ++k) {
                const int point = c.triangles[t][k];
                const Drawn& v = got[t * 3 + k];
                EXPECT_EQ(v.p.x, point) << "triangle " << t;
                const bool inner = point == 5 || point == 6 || point == 9 || point == 10;
                // Ring points keep the colour and lose only the alpha, 0x80000001 becoming
                // 0x00000001, so the fade changes coverage without darkening towards black.
                EXPECT_EQ(v.colour, inner ? quadrant[point] : quadrant[point] & 0xFFFFFF) << "point " << point;
                // Without textures the coordinates are the position.
                EXPECT_EQ(v.uv[0].x, v.p.x);
                EXPECT_EQ(v.uv[0].y, v.p.y);
            }
        }
    }
    EXPECT_FALSE(context->batch()->vertexAlpha);
}

// One texture takes the layout's coordinates; three take them for the first and the chroma
// scale for the others, of which the context's batch keeps the second.
TEST_F(Quads, FeatheredQuadsTakeTheLayoutsCoordinatesAndTheScaledOnes) {
    Ref<test::FilledTexture> luma = test::FilledTexture::create(context.get(), {32, 32}, 0xFFFFFFFF, false);
    Ref<test::FilledTexture> u = test::FilledTexture::create(context.get(), {32, 32}, 0xFFFFFFFF, false);
    Ref<test::FilledTexture> v = test::FilledTexture::create(context.get(), {32, 32}, 0xFFFFFFFF, false);
    GpuTexture* const textures[] = {luma.get(), u.get(), v.get()};
    const FeatheredQuadLayout layout = numberedLayout();
    // The loop leaves out two, which the last line expects to be refused with an assertion; the
    // plain case without textures is drawn in the test above.
    for (const int32_t count : {1, 3}) {
        SCOPED_TRACE(count);
        const size_t before = draws();
        context->drawFeatheredQuad(textures, count, layout, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                   featherAllEdges);
        ASSERT_EQ(draws(), before + 1);
        for (const Drawn& drawn : lastDraw()) {
            const int point = static_cast<int>(drawn.p.x);
            // Dividing by the texture's side of 32 is undone here, giving back the layout's own
            // units.
            EXPECT_FLOAT_EQ(drawn.uv[0].x * 32, layout.coordinates[point].x) << point;
            EXPECT_FLOAT_EQ(drawn.uv[0].y * 32, layout.coordinates[point].y) << point;
            if (count == 3) {
                // The second set is the layout's coordinate times the chroma scale, again over a
                // side of 32; with one texture it is not checked.
                EXPECT_FLOAT_EQ(drawn.uv[1].x * 32, layout.coordinates[point].x * chromaCoordinateScale) << point;
                EXPECT_FLOAT_EQ(drawn.uv[1].y * 32, layout.coordinates[point].y * chromaCoordinateScale) << point;
            }
        }
    }
    EXPECT_THROW(context->drawFeatheredQuad(textures, 2, layout, 0, 0, 0, 0, 0), AssertionFailure);
}

} // namespace
} // namespace zt
