/*
 * Checks how a shader program's device shader follows the context: made at creation when the
 * context is ready, dropped on release, and looked at again by the first frame that finds the
 * context ready. The fixture supplies the context, and the shader's state field decides whether
 * that frame keeps or replaces it.
 */
#include "gpu/context/shader_program.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/assert.h"
#include "gpu/resources/device_shader.h"
#include "gpu/target/window_swap_chain.h"
#include "tests/gpu/context/context_fixture.h"

namespace zt {
namespace {

using test::Context;

TEST_F(Context, AShaderProgramIsMadeAtOnceOnAReadyContextAndByKind) {
    EXPECT_THROW(ShaderProgram::create(nullptr, {1}, false), AssertionFailure);
    context->setWindow(window({0, 0, 64, 48}));
    const int32_t registered = context->objects()->count();
    auto pixel = ShaderProgram::create(context.get(), {1, 2, 3}, false);
    auto vertex = ShaderProgram::create(context.get(), {4, 5}, true);
    // Each program registers itself on creation. Releasing the device objects empties both but
    // leaves them registered, and destroying them brings the count back.
    EXPECT_EQ(context->objects()->count(), registered + 2);
    ASSERT_NE(pixel->deviceShader(), nullptr);
    ASSERT_NE(vertex->deviceShader(), nullptr);
    EXPECT_NE(pixel->deviceShader()->pixelShader, nullptr);
    EXPECT_EQ(pixel->deviceShader()->vertexShader, nullptr);
    EXPECT_NE(vertex->deviceShader()->vertexShader, nullptr);
    EXPECT_EQ(pixel->code(), (std::vector<uint8_t>{1, 2, 3}));
    context->releaseDeviceObjects();
    EXPECT_EQ(pixel->deviceShader(), nullptr);
    EXPECT_EQ(vertex->deviceShader(), nullptr);
    pixel.reset();
    vertex.reset();
    EXPECT_EQ(context->objects()->count(), registered);
}

TEST_F(Context, TheFirstReadyFrameRemakesOnlyShadersWhoseStateIsNotZero) {
    // The programs are made after the window is set but before any frame, so the first beginFrame
    // below is the one that finds the context newly ready.
    context->setWindow(window({0, 0, 64, 48}));
    auto kept = ShaderProgram::create(context.get(), {1}, false);
    auto remade = ShaderProgram::create(context.get(), {2}, false);
    auto missing = ShaderProgram::create(context.get(), {3}, false);
    ASSERT_NE(kept->deviceShader(), nullptr);
    kept->deviceShader()->state = 0;
    // Kept for comparing pointers: the same address afterwards shows that the shader was not
    // replaced.
    DeviceShader* keptShader = kept->deviceShader();
    // Any state but 0 asks for a new shader; a new one has state 1.
    remade->deviceShader()->state = 5;
    // A program with no shader at all is also filled by that frame.
    missing->releaseDevice();
    context->beginFrame();
    context->endFrame(false);
    EXPECT_EQ(kept->deviceShader(), keptShader);
    ASSERT_NE(remade->deviceShader(), nullptr);
    EXPECT_EQ(remade->deviceShader()->state, 1);
    EXPECT_NE(missing->deviceShader(), nullptr);
    // Only the frame that finds the context newly ready remakes them.
    DeviceShader* second = remade->deviceShader();
    context->beginFrame();
    context->endFrame(false);
    EXPECT_EQ(remade->deviceShader(), second);
}

} // namespace
} // namespace zt
