// The context's registry shared between threads: a decoder thread that makes a render-target
// texture and evicts others while the main thread makes and frees objects.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gpu/context/gpu_texture.h"
#include "gpu/context/shader_program.h"
#include "gpu/resources/device_texture.h"
#include "host/d3d9/d3d9.h"
#include "tests/gpu/context/context_fixture.h"

namespace zt {
namespace {

using namespace host;

class RegistryThreads : public test::Context {};

TEST_F(RegistryThreads, EvictionWalksOnAWorkerWhileTheMainThreadAddsAndRemoves) {
    context->setWindow(window({0, 0, 64, 48}));
    ASSERT_TRUE(context->isReady());
    std::vector<Ref<GpuTexture>> candidates;
    for (int i = 0; i < 8; ++i) {
        candidates.push_back(GpuTexture::create(context.get()));
        candidates.back()->setSize({32, 32});
        ASSERT_NE(candidates.back()->deviceTexture(), nullptr);
    }
    auto wanted = GpuTexture::create(context.get());
    wanted->setKind(textureKindTarget);
    wanted->setSize({128, 128});
    // Never room for the render target: every attempt walks the registry and evicts.
    setVideoMemoryBudget(videoMemoryInUse());
    const int32_t registered = context->objects()->count();
    std::atomic<bool> done{false};
    std::thread decoder([&] {
        for (int round = 0; round < 100; ++round) {
            wanted->releaseDevice();
            wanted->deviceTexture();
        }
        done = true;
    });
    int rounds = 0;
    while (!done || rounds < 100) {
        auto a = GpuTexture::create(context.get());
        auto b = ShaderProgram::create(context.get(), {1, 2}, false);
        auto c = GpuTexture::create(context.get());
        a.reset();
        c.reset();
        b.reset();
        ++rounds;
    }
    decoder.join();
    EXPECT_EQ(wanted->currentDeviceTexture(), nullptr);
    // Every object made in the loop has left the registry again.
    EXPECT_EQ(context->objects()->count(), registered);
    setVideoMemoryBudget(noVideoMemoryBudget);
    EXPECT_NE(candidates[7]->deviceTexture(), nullptr);
}

} // namespace
} // namespace zt
