#pragma once
// A scene view with its programs on a ready 640 x 480 context over the recording null device,
// inside an open frame, and items whose effect and drawing a test chooses.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/core/ref.h"
#include "gpu/scene/scene_view.h"
#include "gpu/shaders/pixel_programs.h"
#include "tests/gpu/layers/layer_fixture.h"

namespace zt::test {

class TestItem : public SceneItem {
public:
    TestItem(float effect, std::function<void(SceneView*)> drawer)
        : effect_(effect)
        , drawer_(std::move(drawer)) {}
    float effectValue() override { return effect_; }
    bool afterFrame() override {
        ++afterFrames;
        return false;
    }
    void draw(SceneView* view) override {
        ++draws;
        if (drawer_) drawer_(view);
    }
    int draws = 0;
    int afterFrames = 0;

private:
    float effect_;
    std::function<void(SceneView*)> drawer_;
};

inline Ref<TestItem> makeItem(float effect, std::function<void(SceneView*)> drawer = {}) {
    return Ref<TestItem>::adopt(new TestItem(effect, std::move(drawer)));
}

// The whole window, one scene unit per pixel.
inline ViewportSpec fullPlacement(int32_t width = 640, int32_t height = 480) {
    ViewportSpec spec;
    spec.viewport = {0, 0, width, height};
    spec.sceneRect = rectFFromSize(width, height);
    spec.sceneSizeX = static_cast<float>(width);
    spec.sceneSizeY = static_cast<float>(height);
    return spec;
}

class Scene : public Layer {
protected:
    void SetUp() override {
        Layer::SetUp();
        view = SceneView::create(context.get());
        view->createShaderPrograms();
        context->setViewport(fullPlacement());
        backBuffer = device().draws.front().target;
    }
    void TearDown() override {
        view.reset();
        Layer::TearDown();
    }

    // The built-in program a draw ran, -1 for none or another.
    int32_t programOf(const host::d3d9::DrawRecord& draw) const {
        if (draw.pixelShader.empty()) return -1;
        for (int32_t i = 0; i < pixelProgramCount; ++i)
            if (ShaderProgram* program = view->program(i); program && program->code() == draw.pixelShader) return i;
        return -1;
    }
    // A solid fill of the rectangle in scene units.
    static void fill(SceneView* v, float x, float y, float width, float height, Color colour) {
        FillStyle style = defaultFillStyle;
        style.color1 = colour;
        style.width = width;
        style.height = height;
        v->fillRect({x, y, 0}, {}, {1, 0, 0}, {0, 1, 0}, style);
    }
    // Pixel constant register r, component c, as the draw saw it; 0 when never set.
    static float constant(const host::d3d9::DrawRecord& draw, size_t r, size_t c) {
        const size_t at = r * 4 + c;
        return at < draw.pixelConstants.size() ? draw.pixelConstants[at] : 0.0f;
    }

    Ref<SceneView> view;
    // The store of the window's back buffer, which the frame start's own quad draws into.
    uint64_t backBuffer = 0;
};

} // namespace zt::test
