#include <gtest/gtest.h>

#include <cmath>

#include "drawing/geometry/affine_basis.h"
#include "gpu/context/camera.h"
#include "gpu/context/feathered_quad_layout.h"
#include "gpu/context/render_context.h"
#include "gpu/device/graphics_device.h"
#include "tests/gpu/target/target_fixture.h"

namespace zt {
namespace {

using namespace host;

AffineBasis3 basisOf(Vec3 origin, Vec3 axis1, Vec3 axis2) {
    AffineBasis3 basis;
    initAffineBasis3(basis, origin, axis1, axis2, crossVec3(axis1, axis2));
    return basis;
}

const AffineBasis3 flatBasis = basisOf({}, {1, 0, 0}, {0, 1, 0});
const RectF quadRect{10, 8, 50, 40};

class Quads : public test::TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        stopGraphicsDeviceInstanceModule();
        startGraphicsDeviceInstanceModule();
        context = RenderContext::create();
        context->setWindow(window({0, 0, 64, 48}));
        context->beginFrame();
        ASSERT_TRUE(context->isReady());
        eye = context->eye();
    }
    void TearDown() override {
        if (context->frameDepth() > 0) context->endFrame(false);
        context.reset();
        windows.clear();
        stopGraphicsDeviceInstanceModule();
        startGraphicsDeviceInstanceModule();
        TargetTest::TearDown();
    }

    Ref<RenderContext> context;
    Vec3 eye;
};

void expectPoint(const Vec3& got, const Vec3& want, int index) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << "point " << index;
    EXPECT_NEAR(got.y, want.y, 1e-4) << "point " << index;
    EXPECT_NEAR(got.z, want.z, 1e-4) << "point " << index;
}

// The ring of a flat quad one pixel out on each feathered edge; the others stay on the corners.
TEST_F(Quads, TheRingOfAFlatQuadLiesOnePixelOutOnTheFeatheredEdges) {
    const float l = quadRect.left, t = quadRect.top, r = quadRect.right, b = quadRect.bottom;
    for (uint8_t edges = 0; edges <= featherAllEdges; ++edges) {
        SCOPED_TRACE(int(edges));
        FeatheredQuadLayout layout;
        EXPECT_EQ(context->layoutFeatheredQuad(layout, flatBasis, {}, eye, quadRect, edges), edges);
        const float dl = edges & featherLeft ? 1.0f : 0.0f, dt = edges & featherTop ? 1.0f : 0.0f;
        const float dr = edges & featherRight ? 1.0f : 0.0f, db = edges & featherBottom ? 1.0f : 0.0f;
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
        if (c.zoom) context->setViewport(zoomed);
        const double pixel = context->unitsPerPixelX();
        const Vec3 e = context->eye();
        FeatheredQuadLayout layout;
        context->layoutFeatheredQuad(layout, c.basis, {}, e, quadRect, featherAllEdges);
        const auto screen = [&](int i) { return projectPoint(layout.points[i], e, cameraTangent); };
        // Each ring point off an edge is one pixel (its larger component) from its corner, on
        // the side away from the quad's opposite corner.
        const struct {
            int ring, corner, opposite;
        } moves[] = {{1, 5, 9}, {4, 5, 6}, {2, 6, 10}, {7, 6, 5}, {8, 9, 10}, {13, 9, 5}, {11, 10, 9}, {14, 10, 6}};
        for (const auto& m : moves) {
            const Vec2 move = deltaVec2(screen(m.corner), screen(m.ring));
            const Vec2 inward = deltaVec2(screen(m.corner), screen(m.opposite));
            EXPECT_NEAR(std::max(std::fabs(move.x), std::fabs(move.y)), pixel, 1e-3 * pixel) << m.ring;
            EXPECT_LT(dotVec2(move, inward), 0) << m.ring;
        }
    }
    EXPECT_EQ(context->unitsPerPixelX(), 0.5);
}

// Seen edge-on (the eye lies in the quad's plane), and nearly so, the quad draws as a line:
// nothing is feathered and the ring stays on the corners.
TEST_F(Quads, AQuadSeenNearlyEdgeOnIsNotFeathered) {
    for (const float x : {eye.x, eye.x + 0.01f}) {
        const AffineBasis3 edgeOn = basisOf({x, 0, 0}, {0, 0, 1}, {0, 1, 0});
        FeatheredQuadLayout layout;
        EXPECT_EQ(context->layoutFeatheredQuad(layout, edgeOn, {}, eye, quadRect, featherAllEdges), 0) << x;
        for (const auto& [ring, corner] : {std::pair{0, 5}, {1, 5}, {4, 5}, {3, 6}, {12, 9}, {15, 10}, {14, 10}})
            expectPoint(layout.points[ring], layout.points[corner], ring);
    }
    const AffineBasis3 turned = basisOf({eye.x + 5, 0, 0}, {0.2f, 0, 1}, {0, 1, 0});
    FeatheredQuadLayout layout;
    EXPECT_EQ(context->layoutFeatheredQuad(layout, turned, {}, eye, quadRect, featherAllEdges), featherAllEdges);
}

} // namespace
} // namespace zt
