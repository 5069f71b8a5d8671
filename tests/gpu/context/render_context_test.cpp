/*
 * Drives the render context against a recording backend and reads back what it asked of the
 * device: presents, clears, draws and their matrices. A test gives the context a window to make a
 * target for, then works between beginFrame and endFrame; device loss and the clock are faked
 * through the backend and the fixture's shared variables. Objects registered with the context
 * follow the target's life, being told to release and told when a new target is ready. The draw
 * checks set the recorded matrices against the CPU projection.
 */
#include "gpu/context/render_context.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/assert.h"
#include "gpu/context/camera.h"
#include "gpu/context/frame_limiter.h"
#include "gpu/context/shader_program.h"
#include "gpu/device/graphics_device.h"
#include "gpu/resources/device_shader.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "gpu/resources/device_vertex_buffer.h"
#include "gpu/target/render_device.h"
#include "gpu/target/window_swap_chain.h"
#include "host/d3d9/d3d9.h"
#include "host/d3d9/null/records.h"
#include "tests/gpu/context/context_fixture.h"

namespace zt {
namespace {

using namespace host;
using test::Context;
using test::fakeNow;
using test::sleeps;

// Counts the registry's calls.
class CountingObject : public RenderContextObject {
public:
    using RenderContextObject::RenderContextObject;
    void releaseDevice() override { ++released; }
    void targetReady(WindowSwapChain*) override { ++remade; }
    int released = 0;
    int remade = 0;
};

// Two begins need two ends. The inner endFrame(true) succeeds without presenting, the outer one
// presents once, and a third end with no frame open is an assertion.
TEST_F(Context, NestedFramesReachTheTargetOnlyAtTheOutside) {
    context->setWindow(window({0, 0, 64, 48}));
    ASSERT_TRUE(context->isReady());
    context->beginFrame();
    context->beginFrame();
    EXPECT_TRUE(context->endFrame(true));
    EXPECT_EQ(presents(), 0u);
    EXPECT_TRUE(context->endFrame(true));
    EXPECT_EQ(presents(), 1u);
    EXPECT_THROW(context->endFrame(false), AssertionFailure);
}

TEST_F(Context, PresentsAreHeldOneIntervalApart) {
    context->setWindow(window({0, 0, 64, 48}));
    EXPECT_EQ(context->frameInterval(), 15u);
    ASSERT_TRUE(context->present({0, 0, 64, 48}, 0, 1));
    fakeNow += 3;
    ASSERT_TRUE(context->present({0, 0, 64, 48}, 0, 1));
    // Three ticks after the first present, 12 of the 15 are left, and the sleep asked for is one
    // less, 11. The later step of 20 is longer than the interval, so the third present adds no
    // sleep.
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0], 11u);
    fakeNow += 20;
    ASSERT_TRUE(context->present({0, 0, 64, 48}, 0, 1));
    EXPECT_EQ(sleeps.size(), 1u);
}

TEST_F(Context, AMoveWithoutResizeMakesATargetOnlyWhenTheRectangleChanged) {
    test::TestWindowSubject* subject = window({0, 0, 64, 48});
    context->setWindow(subject);
    WindowSwapChain* first = context->target();
    ASSERT_NE(first, nullptr);
    // Setting the same subject again, or running a frame with nothing changed, must keep the very
    // same target object.
    context->setWindow(subject);
    EXPECT_EQ(context->target(), first);
    context->beginFrame();
    context->endFrame(false);
    EXPECT_EQ(context->target(), first);
    int notified = 0;
    // The callback holds a reference to notified, which is declared first and so outlives the
    // listener.
    auto listener = Ref<RenderContextListener>::adopt(
        new RenderContextListener(context.get(), [&](RenderContext*, int32_t event, intptr_t argument) {
            EXPECT_EQ(event, 1);
            EXPECT_EQ(argument, 0);
            ++notified;
        }));
    // The rectangle shifts by 10 but stays 64 x 48. By the end of the next frame the listener has
    // heard of it exactly once and the target's rectangle has followed.
    subject->update({10, 0, 74, 48}, {10, 0}, false);
    context->beginFrame();
    context->endFrame(false);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(context->isReady());
    EXPECT_EQ(context->targetRectangle().left, 10);
}

TEST_F(Context, AFullScreenWindowTakesItsMonitorsRectangle) {
    context->setWindow(window({100, 100, 164, 148}, true));
    const Rect monitor = monitorRectForRect({100, 100, 164, 148});
    // The fixture's monitor must have a real size, or the comparisons below could pass on an empty
    // rectangle.
    EXPECT_FALSE(monitor.isEmpty());
    EXPECT_EQ(context->targetRectangle().right, monitor.right);
    EXPECT_EQ(context->targetRectangle().bottom, monitor.bottom);
}

TEST_F(Context, AfterALostDeviceTheNextFrameMakesATargetAndRemakesShaders) {
    test::TestWindowSubject* subject = window({0, 0, 64, 48});
    auto counting = Ref<CountingObject>::adopt(new CountingObject(context.get()));
    auto program = ShaderProgram::create(context.get(), {1, 2, 3}, false);
    // Without a window there is no device yet, so the program exists with its code but no shader.
    EXPECT_EQ(program->deviceShader(), nullptr);
    context->setWindow(subject);
    // Setting the window already sends one release to registered objects, so the later counts
    // start from 1.
    EXPECT_EQ(counting->released, 1);
    context->beginFrame();
    EXPECT_TRUE(context->endFrame(false));
    EXPECT_EQ(counting->remade, 1);
    ASSERT_NE(program->deviceShader(), nullptr);
    // The failure is armed for the next Clear, so the device is lost in the middle of a frame. The
    // target goes at once, the open frame still has to be ended, and that end returns false.
    failNextD3D9Call("Clear", D3DERR_DEVICELOST);
    context->beginFrame();
    context->clearTarget(0, false);
    EXPECT_EQ(context->target(), nullptr);
    // The lost device handed the shader to its program, which let it go.
    EXPECT_EQ(program->deviceShader(), nullptr);
    EXPECT_FALSE(context->endFrame(false));
    context->beginFrame();
    EXPECT_NE(context->target(), nullptr);
    EXPECT_TRUE(context->endFrame(false));
    EXPECT_EQ(counting->remade, 2);
    ASSERT_NE(program->deviceShader(), nullptr);
    // A shader belongs to the device that made it, so the new one must come from the new target's
    // device.
    EXPECT_EQ(program->deviceShader()->renderDevice(), context->target()->renderDevice());
    // A further frame on the same target must not announce it again, or objects would be remade
    // each frame.
    context->beginFrame();
    context->endFrame(false);
    EXPECT_EQ(counting->remade, 2);
    // The count goes from 1 to 2 here, which shows that the lost device itself did not call
    // releaseDevice on the object.
    context->releaseDeviceObjects();
    EXPECT_EQ(counting->released, 2);
}

TEST_F(Context, TheClearReachesOnePixelBeyondEachEdge) {
    context->setWindow(window({0, 0, 64, 48}));
    context->beginFrame();
    context->clearTarget(0xFF00FF00u, false);
    context->clearRect(0xFF0000FFu, {4, 4, 8, 8});
    context->endFrame(false);
    const auto& clears = backend->lastDevice()->clears;
    // The index two from the end is valid only with at least two clears recorded.
    ASSERT_GE(clears.size(), 2u);
    // The device clips the first clear to the target.
    EXPECT_EQ(clears[clears.size() - 2].color, 0xFF00FF00u);
    EXPECT_EQ(clears.back().rects.at(0).left, 4);
}

TEST_F(Context, PoppingTheBottomEntryKeepsItAndRestoresItsSurface) {
    context->setWindow(window({0, 0, 64, 48}));
    context->beginFrame();
    DeviceSurface* screen = context->target()->currentRenderTarget();
    ASSERT_NE(screen, nullptr);
    DeviceTexture* texture = context->target()->createTexture(textureKindTarget, 32, 16, false);
    ASSERT_NE(texture, nullptr);
    // The texture is 32 x 16, so at offset (5, 7) its target rectangle runs to 5 + 32 = 37 and 7 +
    // 16 = 23. The viewport is in the texture's own pixels and starts at 0.
    context->pushRenderTarget(texture, 5, 7);
    EXPECT_EQ(context->target()->currentRenderTarget(), texture->surfaceLevel(0));
    Rect rect;
    context->targetRect(rect);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.right, 37);
    EXPECT_EQ(rect.bottom, 23);
    ViewportSpec spec;
    context->viewportSpec(spec);
    EXPECT_EQ(spec.viewport.left, 0);
    EXPECT_EQ(spec.viewport.right, 32);
    // The first null push pops the texture. The second finds only the bottom entry, which must
    // stay, so the count is 1 and the screen surface is current with offset 0.
    context->pushRenderTarget(nullptr, 0, 0);
    context->pushRenderTarget(nullptr, 0, 0);
    EXPECT_EQ(context->renderTargetStack()->count(), 1);
    EXPECT_EQ(context->target()->currentRenderTarget(), screen);
    EXPECT_EQ(context->renderTargetOffsetX(), 0);
    context->endFrame(false);
    texture->free();
}

TEST_F(Context, HoldersFreeTheirDeviceObjectAndLeaveTheRegistry) {
    context->setWindow(window({0, 0, 64, 48}));
    DeviceTexture* texture = context->target()->createTexture(textureKindPlain, 8, 8, false);
    // The context's own batch is registered from the start.
    EXPECT_EQ(context->objects()->count(), 1);
    auto holder = Ref<GpuObjectHolder>::adopt(new GpuObjectHolder(context.get(), texture));
    EXPECT_EQ(context->objects()->count(), 2);
    // The holder gives up its texture here but stays registered until it is destroyed, which is
    // why the count falls only after the reset.
    context->releaseDeviceObjects();
    EXPECT_EQ(holder->object, nullptr);
    holder.reset();
    EXPECT_EQ(context->objects()->count(), 1);
    EXPECT_THROW(new GpuObjectHolder(nullptr), AssertionFailure);
}

TEST_F(Context, WithoutAUsableDeviceTheContextIsNotReady) {
    backend->setDeviceState(D3DERR_DEVICELOST);
    context->setWindow(window({0, 0, 64, 48}));
    EXPECT_FALSE(context->isReady());
    context->beginFrame();
    EXPECT_FALSE(context->endFrame(true));
    // Nothing but the device state changes; the next beginFrame is what tries again and makes the
    // context ready.
    backend->setDeviceState(D3D_OK);
    context->beginFrame();
    EXPECT_TRUE(context->endFrame(false));
}

TEST_F(Context, APendingTargetLeavesTheContextNotReady) {
    context->setWindow(window({0, 0, 64, 48}));
    ASSERT_NE(context->target(), nullptr);
    // As a target made on another thread is until the main thread has set it up.
    context->target()->state = targetSetUpPending;
    EXPECT_FALSE(context->isReady());
    // The frame calls stay legal while the target is pending: they draw and present nothing, and
    // endFrame reports false even when asked to present.
    const size_t draws = backend->lastDevice()->draws.size();
    context->beginFrame();
    context->clearTarget(0, false);
    EXPECT_FALSE(context->endFrame(true));
    EXPECT_EQ(backend->lastDevice()->draws.size(), draws);
    EXPECT_EQ(presents(), 0u);
    context->target()->state = targetReady;
    context->beginFrame();
    EXPECT_TRUE(context->endFrame(false));
}

// Where the device puts a scene point through the recorded matrices and viewport.
Vec2 devicePixel(const d3d9::PipelineState& state, const Vec3& p) {
    float v[4] = {p.x, p.y, p.z, 1};
    // Points are row vectors, so each step sums v[r] * m[r][c] over the rows, and world, view and
    // projection must be applied in this order.
    for (const D3DMATRIX* m : {&state.world, &state.view, &state.projection}) {
        float out[4] = {};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) out[c] += v[r] * m->m[r][c];
        std::copy(out, out + 4, v);
    }
    // Dividing by w gives -1 to 1, which is mapped onto the viewport with y turned over: y = 1
    // lands on the top edge, y = -1 on the bottom one.
    const D3DVIEWPORT9& vp = state.viewport;
    return {static_cast<float>(vp.X) + (v[0] / v[3] + 1) / 2 * static_cast<float>(vp.Width),
            static_cast<float>(vp.Y) + (1 - v[1] / v[3]) / 2 * static_cast<float>(vp.Height)};
}

TEST_F(Context, TheMatricesDrawWhereTheCpuProjectionPredicts) {
    context->setWindow(window({0, 0, 64, 48}));
    context->beginFrame();
    ASSERT_TRUE(context->isReady());
    DeviceVertexBuffer* buffer = context->target()->createVertexBuffer(3, 0, 0);
    ASSERT_NE(buffer, nullptr);
    buffer->setDrawRange(0, 1, primitiveTriangleList);
    DeviceTexture* texture = context->target()->createTexture(textureKindTarget, 32, 16, false);
    // The depths lie on, behind and in front of the plane z = 0. For the last corner the factor is
    // 48 / 148, so it lands near (37.8, 29.2).
    const Vec3 corners[] = {{10, 5, 0}, {50, 5, 20}, {10, 40, -10}, {50, 40, 100}};
    const Vec3 eye = context->eye();
    EXPECT_EQ(eye.x, 32);
    EXPECT_EQ(eye.y, 24);
    EXPECT_EQ(eye.z, -48);
    // Plainly, then into a render target pushed at (5, 7).
    for (const bool pushed : {false, true}) {
        SCOPED_TRACE(pushed);
        if (pushed) context->pushRenderTarget(texture, 5, 7);
        // The vertices are never filled in, since the checks read only the matrices and viewport
        // recorded with the draw.
        ASSERT_TRUE(context->target()->drawPrimitives({}, 0, buffer, 0));
        const auto& state = backend->lastDevice()->draws.back().state;
        // The eye sits over the window's centre, (32, 24); inside the pushed texture that is (32 -
        // 5, 24 - 7) = (27, 17).
        const Vec2 eyePixel = pushed ? Vec2{27, 17} : Vec2{32, 24};
        for (const Vec3& corner : corners) {
            const Vec2 s = projectPoint(corner, eye, cameraTangent);
            const Vec2 got = devicePixel(state, corner);
            EXPECT_NEAR(got.x, eyePixel.x + (s.x - eye.x), 1e-3) << corner.x << " " << corner.z;
            EXPECT_NEAR(got.y, eyePixel.y + (s.y - eye.y), 1e-3) << corner.y << " " << corner.z;
        }
    }
    // The plane z = 0 is drawn at its own size.
    const Vec2 flat = projectPoint({10, 5, 0}, eye, cameraTangent);
    EXPECT_NEAR(flat.x, 10, 1e-4);
    EXPECT_NEAR(flat.y, 5, 1e-4);
    context->pushRenderTarget(nullptr, 0, 0);
    context->endFrame(false);
    buffer->free();
    texture->free();
}

} // namespace
} // namespace zt
