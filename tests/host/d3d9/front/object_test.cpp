/*
 * Pins down reference counting and object lifetime: what AddRef and Release answer, which objects
 * hold which others, and when memory is really given up. A texture and its level surfaces share
 * one count, as do a swap chain and its back buffer, and a counted child holds one reference on
 * the device. Bindings and open locks keep objects alive outside that count. The tests watch this
 * through the returned counts, the list of live objects, the text on stderr and, where there is
 * one, the backend's log.
 */
#include "host/d3d9/front/object.h"

#include <functional>

#include "host/d3d9/d3d9_constants.h"
#include "tests/host/d3d9/device_fixture.h"

namespace host::test {
namespace {

class CountsTest : public DeviceTest {};
D3D9_ON_EVERY_BACKEND(CountsTest);

// COM has no call that reads a count, so this adds a reference and answers what is left after
// dropping it again. The count is unchanged afterwards.
ULONG deviceCount(IDirect3DDevice9Ex* device) {
    device->AddRef();
    return device->Release();
}

TEST_P(CountsTest, ChildrenCountAsComCountsAndHoldTheirDevice) {
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* level = nullptr;
    IDirect3DSwapChain9* chain = nullptr;
    IDirect3DSurface9* back = nullptr;
    struct Step {
        const char* what;
        std::function<ULONG()> run;
        ULONG count;
    };
    // The steps are one continuous story, not separate cases: each starts from the counts the step
    // before left, and the lambdas fill the pointers declared above for later ones. Reordering or
    // removing a step shifts the expected numbers after it. An example is the texture: created at
    // 1, its level makes 2, AddRef answers 3.
    const Step steps[] = {
        {"a new device", [&] { return deviceCount(device); }, 1},
        {"AddRef answers the new count", [&] { return device->AddRef(); }, 2},
        {"Release answers the new count", [&] { return device->Release(); }, 1},
        {"a texture holds its device",
         [&] {
             t = texture(8, 8, D3DPOOL_DEFAULT);
             return deviceCount(device);
         },
         2},
        {"a level counts with its texture",
         [&] {
             level = levelSurface(t);
             return t->AddRef();
         },
         3},
        {"", [&] { return t->Release(); }, 2},
        {"the level's count is the texture's", [&] { return level->AddRef(); }, 3},
        {"", [&] { return level->Release(); }, 2},
        {"the level keeps the texture alive", [&] { return t->Release(); }, 1},
        {"", [&] { return levelOf(t, 0).width; }, 8},
        {"the device is held once per counted child", [&] { return deviceCount(device); }, 2},
        {"the last release ends the texture", [&] { return level->Release(); }, 0},
        {"and gives back its device", [&] { return deviceCount(device); }, 1},
        {"the implicit chain",
         [&] {
             device->GetSwapChain(0, &chain);
             return deviceCount(device);
         },
         2},
        {"a back buffer counts with its chain",
         [&] {
             chain->GetBackBuffer(0, 0, &back);
             return chain->AddRef();
         },
         3},
        {"", [&] { return chain->Release(); }, 2},
        {"", [&] { return back->Release(); }, 1},
        {"", [&] { return chain->Release(); }, 0},
        {"the device keeps its implicit chain", [&] { return deviceCount(device); }, 1},
    };
    for (const Step& step : steps) EXPECT_EQ(step.run(), step.count) << step.what;
}

TEST_P(CountsTest, BindingsKeepObjectsAliveWithoutCounting) {
    IDirect3DTexture9* t = texture(4, 4, D3DPOOL_DEFAULT);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_DEFAULT, &buffer), D3D_OK);
    EXPECT_EQ(device->SetTexture(3, t), D3D_OK);
    EXPECT_EQ(device->SetStreamSource(0, buffer, 0, 12), D3D_OK);
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(buffer->Release(), 0u);
    // Direct3D, the device, its implicit chain, and the texture and buffer whose counts are
    // already 0 but which are still bound.
    EXPECT_EQ(liveD3D9Objects().size(), 5u) << joined(liveD3D9Objects());
    EXPECT_EQ(device->SetTexture(3, nullptr), D3D_OK);
    EXPECT_EQ(device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    // Direct3D, the device and its implicit chain.
    EXPECT_EQ(liveD3D9Objects().size(), 3u) << joined(liveD3D9Objects());
}

TEST_P(CountsTest, DeviceEndsWhenItsLastChildLetsGo) {
    IDirect3DTexture9* t = texture(4, 4, D3DPOOL_SYSTEMMEM);
    // One reference is left, the one the texture holds, so the device outlives the test's own
    // release.
    EXPECT_EQ(device->Release(), 1u);
    device = nullptr;
    EXPECT_NE(joined(liveD3D9Objects()).find("device "), std::string::npos);
    EXPECT_NE(joined(liveD3D9Objects()).find("texture"), std::string::npos);
    // The suite runs on several backends and log may be null, so its checks are conditional.
    if (log) {
        EXPECT_FALSE(log->ended);
    }
    ::testing::internal::CaptureStderr();
    // Ending the texture drops the last device reference, so both go in this one call. Nothing is
    // left over, so no report may be printed.
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find(d3d9::deviceEndedReport), std::string::npos);
    EXPECT_EQ(joined(liveD3D9Objects()).find("device "), std::string::npos);
    if (log) {
        EXPECT_TRUE(log->ended);
        EXPECT_TRUE(log->endReport.empty());
    }
}

TEST_P(CountsTest, DeviceEndReportsObjectsStillAlive) {
    IDirect3DTexture9* t = texture(4, 4, D3DPOOL_SYSTEMMEM);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The open lock keeps the texture, and so the device's memory, past their counts.
    EXPECT_EQ(t->Release(), 0u);
    ::testing::internal::CaptureStderr();
    // The texture's count reached 0 above and gave back its device reference, so this release is
    // the last one even though the locked texture still exists.
    EXPECT_EQ(device->Release(), 0u);
    const std::string report = ::testing::internal::GetCapturedStderr();
    device = nullptr;
    // The report's heading is followed directly by a line for the surviving texture.
    EXPECT_NE(report.find(std::string(d3d9::deviceEndedReport) + "\ntexture "), std::string::npos) << report;
    if (log) {
        EXPECT_TRUE(log->ended);
        ASSERT_EQ(log->endReport.size(), 1u);
        EXPECT_EQ(log->endReport[0].rfind("texture ", 0), 0u) << log->endReport[0];
    }
    // Writing after the device has ended shows that the locked memory is still valid; the unlock
    // then closes the lock that kept it.
    std::memset(locked.pBits, 0xFF, 16);
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
}

TEST_P(CountsTest, SerialsNameObjects) {
    IDirect3DTexture9* a = texture(4, 4, D3DPOOL_DEFAULT);
    IDirect3DTexture9* b = texture(4, 4, D3DPOOL_DEFAULT);
    EXPECT_NE(d3d9Serial(a), 0u);
    EXPECT_NE(d3d9Serial(a), d3d9Serial(b));
    // Serial 0 stands for no object, which is why real objects must have a non-zero one.
    EXPECT_EQ(d3d9Serial(nullptr), 0u);
    a->Release();
    b->Release();
}

} // namespace
} // namespace host::test
