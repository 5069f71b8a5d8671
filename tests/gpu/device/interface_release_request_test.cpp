#include "gpu/device/interface_release_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gpu/device/device_manager.h"
#include "host/winsys/windows.h"
#include "platform/windows/hidden_tool_window.h"
#include "tests/gpu/device/device_fixture.h"

namespace zt {
namespace {

using namespace host;

// An interface that counts how often it was asked, so that a holder can tell that the main
// thread is waiting for it.
class CountedUnknown : public IUnknown {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override {
        ++addRefs;
        return ++count;
    }
    ULONG Release() override { return --count; }
    std::atomic<ULONG> count{1};
    std::atomic<int> addRefs{0};
};

class ReleaseRequest : public test::DeviceTest {};

TEST_F(ReleaseRequest, TheMainThreadYieldsUntilAnotherHolderLetsGo) {
    makeDevice();
    CountedUnknown object;
    object.AddRef(); // the other thread's reference
    std::atomic<bool> sawWaiting{false};
    std::thread holder([&] {
        // Lets go once the main thread has asked a few times; the deadline only bounds a broken wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (object.addRefs.load() < 4 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        sawWaiting = object.addRefs.load() >= 4;
        object.Release();
    });
    application->post(deviceRequestMessageId, new InterfaceReleaseRequest(&object, 0, {}));
    guiApplication->processMessages();
    holder.join();
    EXPECT_TRUE(sawWaiting);
    EXPECT_EQ(object.count.load(), 0u);
}

TEST_F(ReleaseRequest, AFreeInterfaceGoesAtOnceAndTheWindowIsPlacedAgain) {
    makeDevice();
    auto* hidden = new HiddenToolWindow;
    hidden->ensureCreated();
    CountedUnknown object;
    application->post(deviceRequestMessageId,
                      new InterfaceReleaseRequest(&object, static_cast<int32_t>(hidden->handle()), {5, 6, 55, 66}));
    guiApplication->processMessages();
    EXPECT_EQ(object.count.load(), 0u);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    ASSERT_TRUE(GetWindowPlacement(hidden->handle(), &placement));
    EXPECT_EQ(placement.rcNormalPosition.left, 5);
    EXPECT_EQ(placement.rcNormalPosition.bottom, 66);
    hidden->free();
}

TEST_F(ReleaseRequest, AnUnrunRequestReleasesItsInterface) {
    CountedUnknown object;
    (new InterfaceReleaseRequest(&object, 0, {}))->free();
    EXPECT_EQ(object.count.load(), 0u);
}

} // namespace
} // namespace zt
