// The scene view's pixel programs over the recording null device: made in their order from the
// built-in code, and the shader stack's pushes and pops as the draws see them.
#include "gpu/shaders/pixel_program_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "gpu/resources/batch_vertex.h"
#include "gpu/resources/device_vertex_buffer.h"
#include "gpu/shaders/pixel_programs.h"
#include "gpu/target/window_swap_chain.h"
#include "host/d3d9/null/records.h"
#include "tests/gpu/context/context_fixture.h"

namespace zt {
namespace {

class PixelProgramSetTest : public test::Context {
protected:
    void SetUp() override {
        Context::SetUp();
        context->setWindow(window({0, 0, 64, 48}));
        ASSERT_TRUE(context->isReady());
    }
    // The pixel shader's code that a draw now sees; empty for none.
    std::vector<uint8_t> drawnShader() {
        WindowSwapChain* target = context->target();
        DeviceVertexBuffer* buffer = target->createVertexBuffer(3, vertexComponentDiffuse, 0);
        EXPECT_NE(buffer, nullptr);
        std::vector<BatchVertex> vertices(3);
        EXPECT_TRUE(buffer->upload(0, vertices.data(), 0, 3));
        buffer->setDrawRange(0, 1, primitiveTriangleList);
        const std::size_t before = backend->lastDevice()->draws.size();
        context->beginFrame();
        EXPECT_TRUE(target->drawPrimitives({}, 0, buffer, drawColoured));
        context->endFrame(false);
        buffer->free();
        // The frame start draws a quad of its own before ours.
        if (backend->lastDevice()->draws.size() <= before) return {0xEE};
        return backend->lastDevice()->draws.back().pixelShader;
    }
};

TEST_F(PixelProgramSetTest, TheProgramsAreMadeOnceInTheirOrderFromTheBuiltInCode) {
    PixelProgramSet set(context.get());
    const int32_t registered = context->objects()->count();
    set.createShaderPrograms();
    std::vector<Ref<RenderContextObject>> objects = context->objectSnapshot();
    ASSERT_EQ(static_cast<int32_t>(objects.size()), registered + 16);
    const int32_t order[] = {0, 6, 8, 1, 2, 3, 13, 14, 15, 16, 12, 7, 9, 10, 5, 4};
    for (int32_t i = 0; i < 16; ++i) {
        ShaderProgram* program = set.program(order[i]);
        ASSERT_NE(program, nullptr) << order[i];
        EXPECT_EQ(objects[static_cast<std::size_t>(registered + i)].get(), program) << order[i];
        EXPECT_EQ(program->code(), builtInShaderCode(order[i]));
        EXPECT_FALSE(program->isVertexShader());
        EXPECT_NE(program->deviceShader(), nullptr);
    }
    objects.clear();
    for (const int32_t unused : {11, 17, 18}) EXPECT_EQ(set.program(unused), nullptr);
    // Only missing programs are made again.
    ShaderProgram* first = set.program(pixelProgram::yuv);
    set.createShaderPrograms();
    EXPECT_EQ(set.program(pixelProgram::yuv), first);
    EXPECT_EQ(context->objects()->count(), registered + 16);
    set.release();
    EXPECT_EQ(context->objects()->count(), registered);
}

TEST_F(PixelProgramSetTest, PushingAndPoppingSelectTheTopProgramOrNone) {
    PixelProgramSet set(context.get());
    set.createShaderPrograms();
    ShaderProgram* yuv = set.program(pixelProgram::yuv);
    ShaderProgram* fade = set.program(pixelProgram::crossFade);
    EXPECT_TRUE(set.pushShader(yuv));
    EXPECT_EQ(drawnShader(), yuv->code());
    EXPECT_TRUE(set.pushShader(fade));
    EXPECT_EQ(drawnShader(), fade->code());
    EXPECT_TRUE(set.pushShader(nullptr));
    EXPECT_EQ(drawnShader(), yuv->code());
    EXPECT_TRUE(set.pushShader(nullptr));
    EXPECT_TRUE(drawnShader().empty());
    // Popping an empty stack selects no program and leaves it empty.
    EXPECT_TRUE(set.pushShader(nullptr));
    EXPECT_EQ(set.stackDepth(), 0);
    EXPECT_TRUE(drawnShader().empty());
}

} // namespace
} // namespace zt
