/*
 * Checks that a layer is closed when the shape drawing into it throws. Rendering the transition
 * opens the layer and runs the shape, whose triangle returns through the sink to the layer before
 * the exception passes on to the caller.
 */
#include "gpu/transitions/shapes/shape_layer_transition.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/gpu/support/recording_mesh.h"
#include "tests/gpu/transitions/shapes/shape_scene.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::CellCall;

// Gives one triangle, then fails.
class FailingShape : public TriangleShape {
public:
    // The sink is set at once, so the shape can emit as soon as it is rendered.
    explicit FailingShape(TriangleSink sink)
        : TriangleShape(test::frameOf(test::shapeRect)) {
        setSink(sink);
    }
    void render(float) override {
        emitTriangle(Vec3{20, 30, 0}, Vec3{60, 30, 0}, Vec3{20, 60, 0});
        throw std::runtime_error("shape failed");
    }
};

class FailingTransition : public ShapeLayerTransition {
public:
    // The sink receives this while the object is still being built. It is first called during
    // render, when construction is over.
    FailingTransition()
        : shape_(makeRef<FailingShape>(TriangleSink{&FailingTransition::sink, this})) {}

    void render(GridMesh& mesh) override { drawThroughLayer(mesh, *shape_, 0.5f); }

private:
    static void sink(void* object, const TriangleVertices& vertices) {
        auto* self = static_cast<FailingTransition*>(object);
        self->passToLayer(alphaFromShade(vertices), Vec2{0, 0});
    }

    Ref<FailingShape> shape_;
};

TEST(ShapeLayerTransition, EndsTheLayerWhenTheShapeFails) {
    auto effect = makeRef<FailingTransition>();
    test::layOut(*effect, test::shapeRect, 0);
    auto mesh = test::quarteredMesh(test::shapeRect);
    EXPECT_THROW(test::drawAt(*effect, *mesh, 0.5f), std::runtime_error);
    // Every cell was opened and closed, and the piece given before the failure was drawn.
    EXPECT_EQ(mesh->callsOf(CellCall::begin).size(), 4u);
    EXPECT_EQ(mesh->callsOf(CellCall::end).size(), 4u);
    EXPECT_FALSE(test::drawnTriangles(*mesh).empty());
    // The next frame draws afresh.
    EXPECT_THROW(test::drawAt(*effect, *mesh, 0.5f), std::runtime_error);
    // Four rather than eight: the count covers the new frame alone, and the earlier failure has
    // not kept the layer from opening and closing again.
    EXPECT_EQ(mesh->callsOf(CellCall::end).size(), 4u);
}

} // namespace
} // namespace zt
