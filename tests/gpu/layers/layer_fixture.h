#pragma once
// A ready context over the recording null device with a render target pair over part of its
// window, for the layer tests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/layers/render_target_pair.h"
#include "gpu/layers/texture_pool.h"
#include "gpu/resources/device_vertex_buffer.h"
#include "host/d3d9/null/records.h"
#include "tests/gpu/context/context_fixture.h"

namespace zt::test {

class Layer : public Context {
protected:
    void SetUp() override {
        Context::SetUp();
        context->setWindow(window({0, 0, 640, 480}));
        context->beginFrame();
        ASSERT_TRUE(context->isReady());
        shared = TexturePool::create(true, false);
        shared->setSize(640, 480);
        pair = RenderTargetPair::create(context.get(), shared.get());
    }
    void TearDown() override {
        pair.reset();
        shared.reset();
        if (context->frameDepth() > 0) context->endFrame(false);
        Context::TearDown();
    }
    host::d3d9::NullDeviceLog& device() { return *backend->lastDevice(); }

    // The vertices of the last draw: a colour and one coordinate set.
    struct Drawn {
        Vec3 p;
        Color colour;
        Vec2 uv;
    };
    std::vector<Drawn> lastDraw(int32_t sets) {
        const host::d3d9::DrawRecord& draw = device().draws.back();
        const VertexLayout layout = vertexLayout(vertexComponentDiffuse, sets);
        EXPECT_EQ(draw.state.streamStride, static_cast<host::UINT>(layout.stride));
        std::vector<Drawn> out(draw.primitiveCount * 3);
        for (size_t i = 0; i < out.size(); ++i) {
            const uint8_t* v = draw.vertices.data() + i * static_cast<size_t>(layout.stride);
            std::memcpy(&out[i].p, v, sizeof(Vec3));
            std::memcpy(&out[i].colour, v + layout.diffuseOffset, 4);
            if (sets > 0) std::memcpy(&out[i].uv, v + layout.texCoordOffset, sizeof out[i].uv);
        }
        return out;
    }

    Ref<TexturePool> shared;
    Ref<RenderTargetPair> pair;
};

} // namespace zt::test
