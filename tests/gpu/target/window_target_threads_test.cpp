// The threads of window targets: set-ups asked for by workers, and full-screen windows put back
// after a worker let go of their target.
#include <gtest/gtest.h>

#include <thread>

#include "gpu/target/window_placement_memo.h"
#include "gpu/target/window_set_up_request.h"
#include "gpu/target/window_swap_chain.h"
#include "host/d3d9/d3d9_constants.h"
#include "tests/gpu/target/target_fixture.h"

namespace zt {
namespace {

using namespace host;

class TargetThreads : public test::TargetTest {
protected:
    // A target asked for by a worker thread.
    WindowSwapChain* workerTarget(ViewportSubject* subject) {
        const AdapterDisplayMode m = mode();
        WindowSwapChain* made = nullptr;
        std::thread worker([&] { made = device->createWindowTarget(subject, m); });
        worker.join();
        return made;
    }
};

TEST_F(TargetThreads, AWorkerGetsAPendingTargetThatTheMainThreadSetsUp) {
    ViewportSubject* subject = window({0, 0, 64, 48});
    WindowSwapChain* made = workerTarget(subject);
    ASSERT_NE(made, nullptr);
    made->releaseHandler = counting();
    EXPECT_EQ(made->state, targetSetUpPending);
    EXPECT_NE(made->pendingRequest, nullptr);
    EXPECT_FALSE(made->present({0, 0, 64, 48}, {0, 0, 64, 48}));
    EXPECT_FALSE(made->beginScene());
    EXPECT_EQ(backend->devices().size(), 1u); // only the probe device
    guiApplication->processMessages();
    EXPECT_EQ(made->state, targetReady);
    EXPECT_EQ(made->pendingRequest, nullptr);
    EXPECT_NE(made->renderDevice(), nullptr);
    EXPECT_EQ(backend->devices().size(), 2u);
    made->free();
}

TEST_F(TargetThreads, ATargetDestroyedBeforeItsRequestRanLeavesTheRequestWithoutEffect) {
    ViewportSubject* subject = window({0, 0, 64, 48});
    WindowSwapChain* made = workerTarget(subject);
    ASSERT_NE(made, nullptr);
    made->free();
    guiApplication->processMessages();
    EXPECT_EQ(backend->devices().size(), 1u);
    EXPECT_EQ(RenderDevice::of(subject), nullptr);
}

TEST_F(TargetThreads, AFullScreenWindowIsPutBackWhereItsDeviceDies) {
    for (const bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker);
        ViewportSubject* subject = window({5, 5, 205, 105}, true);
        WindowSwapChain* made = target(subject);
        ASSERT_NE(made, nullptr);
        const auto records = backend->lastDevice();
        // Set-up placed the window on its monitor; move it elsewhere to see it put back.
        ASSERT_TRUE(setWindowPlacementRect(subject->windowHandle(), {1, 2, 3, 4}, false));
        if (onWorker) {
            std::thread worker([&] { made->free(); });
            worker.join();
            // The device waits for the main thread.
            EXPECT_FALSE(records->ended);
            guiApplication->processMessages();
        } else {
            made->free();
        }
        EXPECT_TRUE(records->ended);
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        ASSERT_TRUE(GetWindowPlacement(subject->windowHandle(), &placement));
        EXPECT_EQ(placement.rcNormalPosition.right, static_cast<LONG>(d3d9::nullDisplayWidth));
        EXPECT_EQ(placement.rcNormalPosition.bottom, static_cast<LONG>(d3d9::nullDisplayHeight));
        windows.clear();
    }
}

} // namespace
} // namespace zt
