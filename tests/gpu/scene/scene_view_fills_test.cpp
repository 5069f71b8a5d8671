// The scene view's fills over the recording null device: the corner colours of every kind, the
// opacity, soft edges through the bitmap texture, frames, parallelograms, the bars outside the
// scene, and the dirty rectangle the fills grow while an effect runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gpu/resources/device_texture.h"
#include "tests/gpu/scene/scene_fixture.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

constexpr Color first = makeColor(200, 0, 0, 255);
constexpr Color second = makeColor(0, 0, 100, 255);

class SceneFills : public test::Scene {
protected:
    // Corner colours of the last plain fill: top-left, top-right, bottom-right, bottom-left.
    std::vector<Color> lastCorners() {
        const std::vector<Drawn> v = lastDraw(2);
        EXPECT_EQ(v.size(), 6u);
        if (v.size() != 6) return {};
        // Triangles (TL, TR, BL) and (TR, BR, BL).
        return {v[0].colour, v[1].colour, v[4].colour, v[2].colour};
    }
    FillStyle style(uint8_t kind) {
        FillStyle s = defaultFillStyle;
        s.kind = kind;
        s.color1 = first;
        s.color2 = second;
        s.width = 40;
        s.height = 30;
        return s;
    }
    void fillAt(const FillStyle& s) { view->fillRect({100, 100, 0}, {}, {1, 0, 0}, {0, 1, 0}, s); }
};

TEST_F(SceneFills, EachKindPutsItsColoursInTheCorners) {
    const Color m = averageColor(first, second);
    const Color a = first, b = second;
    const std::vector<Color> corners[9] = {
        {a, m, b, m}, {m, a, m, b}, {b, m, a, m}, {m, b, m, a}, {b, b, a, a},
        {a, a, b, b}, {b, a, a, b}, {a, b, b, a}, {a, a, a, a},
    };
    for (uint8_t kind = 0; kind < 9; ++kind) {
        fillAt(style(kind));
        EXPECT_EQ(lastCorners(), corners[kind]) << "kind " << int(kind);
    }
    const std::vector<Drawn> v = lastDraw(2);
    EXPECT_FLOAT_EQ(v[0].p.x, 100);
    EXPECT_FLOAT_EQ(v[4].p.x, 140);
    EXPECT_FLOAT_EQ(v[4].p.y, 130);
    EXPECT_ASSERTION(fillAt(style(9)), "kind");
}

TEST_F(SceneFills, OpacityScalesAlphaAndNothingIsDrawnAtZero) {
    FillStyle s = style(8);
    s.color1 = makeColor(10, 20, 30, 200);
    s.opacity = 0.5f;
    fillAt(s);
    EXPECT_EQ(lastCorners()[0], makeColor(10, 20, 30, 100));
    const size_t before = device().draws.size();
    s.opacity = 0;
    fillAt(s);
    s.opacity = -1;
    fillAt(s);
    EXPECT_EQ(device().draws.size(), before);
}

TEST_F(SceneFills, TheAnchorAndAxesPlaceTheCorners) {
    FillStyle s = style(8);
    s.width = 2;
    s.height = 3;
    view->fillRect({100, 100, 0}, {1, 2}, {10, 0, 0}, {0, 5, 0}, s);
    const std::vector<Drawn> v = lastDraw(2);
    // c0 = origin - 1 axisX - 2 axisY; c3 = c0 + 2 axisX + 3 axisY.
    EXPECT_FLOAT_EQ(v[0].p.x, 90);
    EXPECT_FLOAT_EQ(v[0].p.y, 90);
    EXPECT_FLOAT_EQ(v[4].p.x, 110);
    EXPECT_FLOAT_EQ(v[4].p.y, 105);
}

TEST_F(SceneFills, SoftEdgesGoThroughTheBitmapTexture) {
    EXPECT_EQ(view->softEdgeTexture.get(), nullptr);
    FillStyle s = style(8);
    s.softTop = 1;
    fillAt(s);
    ASSERT_NE(view->softEdgeTexture.get(), nullptr);
    DeviceTexture* bitmap = view->softEdgeTexture->texture()->currentDeviceTexture();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(device().draws.back().textures[0], host::d3d9Serial(bitmap->texture));
}

TEST_F(SceneFills, AFrameDrawsFourBandsAndNothingWithAZeroBand) {
    const size_t before = device().draws.size();
    view->drawFrame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0}, {0, 5}, {100, 80}, first, 1, 0);
    view->drawFrame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0}, {5, 0}, {100, 80}, first, 1, 0);
    EXPECT_EQ(device().draws.size(), before);
    view->drawFrame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0}, {5, 4}, {100, 80}, first, 1, 0);
    ASSERT_EQ(device().draws.size(), before + 4);
    // Corners c0 and c3 of each band: left, right, top, bottom.
    const float expected[4][4] = {{0, 0, 5, 80}, {95, 0, 100, 80}, {5, 0, 95, 4}, {5, 76, 95, 80}};
    for (size_t band = 0; band < 4; ++band) {
        const host::d3d9::DrawRecord& draw = device().draws[before + band];
        float corner[4];
        std::memcpy(&corner[0], draw.vertices.data(), sizeof(float) * 2);
        const VertexLayout layout = vertexLayout(vertexComponentDiffuse, 2);
        std::memcpy(&corner[2], draw.vertices.data() + 4 * static_cast<size_t>(layout.stride), sizeof(float) * 2);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(corner[i], expected[band][i]) << band << " " << i;
    }
}

TEST_F(SceneFills, AParallelogramTakesTheColoursAlphaOnce) {
    view->fillParallelogram({10, 10}, {50, 20}, {0, 40}, makeColor(1, 2, 3, 128));
    const std::vector<Drawn> v = lastDraw(2);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour, makeColor(1, 2, 3, 128));
    EXPECT_FLOAT_EQ(v[1].p.x, 50);
    EXPECT_FLOAT_EQ(v[1].p.y, 20);
    EXPECT_FLOAT_EQ(v[2].p.x, 0);
    EXPECT_FLOAT_EQ(v[2].p.y, 40);
}

TEST_F(SceneFills, OutsideTheSceneOnlyTheBarsThatAreNotEmptyAreCleared) {
    ViewportSpec spec = test::fullPlacement();
    // As wide as the viewport grown by one: no side bars.
    spec.sceneRect = makeRectF(-1, 40, 641, 440);
    context->setViewport(spec);
    const size_t before = device().clears.size();
    view->fillOutside(10, 20, 30);
    ASSERT_EQ(device().clears.size(), before + 2);
    EXPECT_EQ(device().clears[before].color, makeColor(10, 20, 30, 255));
    const host::RECT top = device().clears[before].rects.at(0);
    const host::RECT bottom = device().clears[before + 1].rects.at(0);
    EXPECT_EQ(top.bottom, 40);
    EXPECT_EQ(bottom.top, 440);
}

TEST_F(SceneFills, TheDirtyRectangleIsTheBoundsOfWhatWasDrawn) {
    // Not tracked outside an effect.
    view->dirty = {};
    fillAt(style(8));
    EXPECT_TRUE(view->dirty.isEmpty());

    view->effectBusy = 1;
    view->resetDirtyRect();
    fillAt(style(8));
    EXPECT_EQ(view->dirty.left, 100);
    EXPECT_EQ(view->dirty.top, 100);
    EXPECT_EQ(view->dirty.right, 140);
    EXPECT_EQ(view->dirty.bottom, 130);
    view->addQuadToDirtyRect({300.5f, 20.2f, 0}, {310, 20.2f, 0}, {310, 25, 0}, {300.5f, 25, 0});
    EXPECT_EQ(view->dirty.top, 20);
    EXPECT_EQ(view->dirty.right, 310);
    // Beyond the clip the rectangle stops at it.
    view->addQuadToDirtyRect({-50, 0, 0}, {700, 0, 0}, {700, 500, 0}, {-50, 500, 0});
    EXPECT_EQ(view->dirty.left, 0);
    EXPECT_EQ(view->dirty.right, 640);
    EXPECT_EQ(view->dirty.bottom, 480);
    view->effectBusy = 0;
}

TEST_F(SceneFills, CornersInFrontOfThePageGrowTheRectangleTowardsTheClip) {
    struct Case {
        const char* what;
        Vec3 corners[4];
        Rect dirty;
    };
    // The eye stands 480 in front of the page's middle, (320, 240).
    const Case cases[] = {
        // Halfway to the eye: the margin is half the way to the clip.
        {"halfway", {{320, 240, -240}, {320, 240, -240}, {320, 240, -240}, {320, 240, -240}}, {160, 120, 480, 360}},
        // A corner at the eye's depth goes to the clip on its side, and the margin takes in all.
        {"at the eye", {{400, 300, -480}, {410, 300, 0}, {410, 310, 0}, {400, 310, 0}}, {0, 0, 640, 480}},
        {"behind the eye", {{100, 50, -900}, {110, 50, 0}, {110, 60, 0}, {100, 60, 0}}, {0, 0, 640, 480}},
    };
    view->effectBusy = 1;
    for (const Case& c : cases) {
        view->resetDirtyRect();
        view->addQuadToDirtyRect(c.corners[0], c.corners[1], c.corners[2], c.corners[3]);
        EXPECT_EQ(view->dirty.left, c.dirty.left) << c.what;
        EXPECT_EQ(view->dirty.top, c.dirty.top) << c.what;
        EXPECT_EQ(view->dirty.right, c.dirty.right) << c.what;
        EXPECT_EQ(view->dirty.bottom, c.dirty.bottom) << c.what;
    }
    view->effectBusy = 0;
}

} // namespace
} // namespace zt
