// The context shared with decoder threads: a decoder's render-target texture that finds no video
// memory takes no device texture from the textures the main thread draws, the main thread makes
// the room at its next frame start, and the registry stays whole while both threads work on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/logging/logging.h"
#include "gpu/context/gpu_texture.h"
#include "gpu/context/shader_program.h"
#include "gpu/context/vertex_batch.h"
#include "gpu/resources/device_texture.h"
#include "host/d3d9/d3d9.h"
#include "host/d3d9/null/records.h"
#include "tests/gpu/context/context_fixture.h"

namespace zt {
namespace {

using namespace host;

// The lines of both threads go through one lock for the length of a test.
class LockedLog {
public:
    LockedLog() { setLogger(new LockedLogger); }
    ~LockedLog() { setLogger(saved_.detach()); }
    LockedLog(const LockedLog&) = delete;
    LockedLog& operator=(const LockedLog&) = delete;

private:
    Ref<Logger> saved_ = Ref<Logger>::share(currentLogger());
};

// Eight plain candidates (4 KB each, the newest last) with device textures, and render targets
// that video memory has no room for.
class RegistryThreads : public test::Context {
protected:
    void SetUp() override {
        Context::SetUp();
        context->setWindow(window({0, 0, 64, 48}));
        ASSERT_TRUE(context->isReady());
        for (int i = 0; i < 8; ++i) {
            candidates.push_back(GpuTexture::create(context.get()));
            candidates.back()->setSize({32, 32});
            ASSERT_NE(candidates.back()->deviceTexture(), nullptr);
            held.push_back(candidates.back()->currentDeviceTexture());
        }
    }
    Ref<GpuTexture> renderTarget(int32_t side) {
        auto made = GpuTexture::create(context.get());
        made->setKind(textureKindTarget);
        made->setSize({side, side});
        return made;
    }
    // The candidates that still hold the device texture they had at the start.
    std::vector<int> holding() {
        std::vector<int> out;
        for (int i = 0; i < 8; ++i)
            if (candidates[static_cast<std::size_t>(i)]->currentDeviceTexture() == held[static_cast<std::size_t>(i)])
                out.push_back(i);
        return out;
    }
    bool logged(const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    }
    void frame() {
        context->beginFrame();
        context->endFrame(false);
    }

    std::vector<Ref<GpuTexture>> candidates;
    std::vector<DeviceTexture*> held;
};

TEST_F(RegistryThreads, ADecoderThatNeedsRoomReleasesNothingAndTheNextFrameStartMakesIt) {
    // Room for a 64 x 64 target once four candidates are gone.
    setVideoMemoryBudget(videoMemoryInUse() + 4 * 32 * 32 * 4 - 1);
    auto wanted = renderTarget(64);
    DeviceTexture* made = held[0];
    std::thread decoder([&] { made = wanted->deviceTexture(); });
    decoder.join();
    // The main thread may be drawing any of them: every candidate keeps its device texture.
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(holding(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    log->take();
    frame();
    EXPECT_EQ(holding(), (std::vector<int>{0, 1, 2, 3}));
    const std::vector<std::string> lines = log->take();
    EXPECT_TRUE(logged(lines, "candidates: 8"));
    EXPECT_TRUE(logged(lines, "eviction (from, down to, pass, made): 7, 4, 1, 1"));
    // The trial texture went again: the room is the decoder's.
    std::thread retry([&] { made = wanted->deviceTexture(); });
    retry.join();
    EXPECT_NE(made, nullptr);
    // Nothing more was asked for.
    frame();
    EXPECT_EQ(holding(), (std::vector<int>{0, 1, 2, 3}));
    setVideoMemoryBudget(noVideoMemoryBudget);
}

TEST_F(RegistryThreads, OnTheMainThreadEvictionsStillHappenAtOnce) {
    setVideoMemoryBudget(videoMemoryInUse() + 4 * 32 * 32 * 4 - 1);
    auto wanted = renderTarget(64);
    EXPECT_NE(wanted->deviceTexture(), nullptr);
    EXPECT_EQ(holding(), (std::vector<int>{0, 1, 2, 3}));
    // No request is left for the frame start.
    log->take();
    frame();
    EXPECT_EQ(holding(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(logged(log->take(), "eviction"));
    setVideoMemoryBudget(noVideoMemoryBudget);
}

// One batch draws a plain texture, then a render target whose make evicts it: the draw still binds
// the plain texture's device texture, which lives until the draw is done.
TEST_F(RegistryThreads, ATextureEvictedByALaterTextureOfTheSameBatchIsDrawnAlive) {
    auto wanted = renderTarget(32);
    context->beginFrame();
    setVideoMemoryBudget(videoMemoryInUse() + 32 * 32 * 4 - 1);
    VertexBatch* batch = context->batch();
    GpuTexture* const textures[] = {candidates[7].get(), wanted.get()};
    batch->begin(textures, 2);
    const Vec2 uv[] = {{0, 0}, {0, 0}};
    batch->addTriangle({0, 0, 0}, {8, 0, 0}, {0, 8, 0}, uv, uv, uv, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 2);
    const size_t before = backend->lastDevice()->draws.size();
    batch->flush();
    context->endFrame(false);
    EXPECT_EQ(candidates[7]->currentDeviceTexture(), nullptr);
    EXPECT_NE(wanted->currentDeviceTexture(), nullptr);
    ASSERT_EQ(backend->lastDevice()->draws.size(), before + 1);
    EXPECT_NE(backend->lastDevice()->draws.back().textures[0], 0u);
    EXPECT_NE(backend->lastDevice()->draws.back().textures[1], 0u);
    setVideoMemoryBudget(noVideoMemoryBudget);
}

// A decoder asks for room again and again while the main thread adds and removes objects and
// runs frames, which make the room it asked for.
TEST_F(RegistryThreads, RoomRequestsMeetFramesWhileTheMainThreadAddsAndRemoves) {
    const LockedLog quiet;
    auto wanted = renderTarget(128);
    // Never room for the render target: every frame start evicts for it, in vain.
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
        frame();
        c.reset();
        b.reset();
        ++rounds;
    }
    decoder.join();
    frame();
    EXPECT_EQ(wanted->currentDeviceTexture(), nullptr);
    // Every object made in the loop has left the registry again.
    EXPECT_EQ(context->objects()->count(), registered);
    // The frame starts evicted for it; the candidates make theirs again once there is room.
    EXPECT_LT(holding().size(), 8u);
    setVideoMemoryBudget(noVideoMemoryBudget);
    EXPECT_NE(candidates[7]->deviceTexture(), nullptr);
}

} // namespace
} // namespace zt
