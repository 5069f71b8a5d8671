/*
 * Drives a graphics device over the recording null backend through its adapter queries, the making
 * of its small probe device and the check whether drawing may go on. The backend supplies the
 * adapters and the device state. A queued failure waits for the next call of its name, so one that
 * is still unused proves that an answer came from the cache. Work posted by a worker thread waits
 * until the test pumps the main thread's messages, which separates what was done at once from what
 * was only requested.
 */
#include "gpu/device/graphics_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gpu/device/device_manager.h"
#include "gpu/gpu_constants.h"
#include "host/d3d9/d3d9.h"
#include "host/winsys/system_services.h"
#include "host/winsys/windows.h"
#include "platform/display/monitor_list.h"
#include "platform/loop/session_lock.h"
#include "platform/windows/hidden_tool_window.h"
#include "tests/gpu/device/device_fixture.h"
#include "tests/support/null_driver.h"

namespace zt {
namespace {

using namespace host;
using d3d9::NullAdapter;

// The handles tie an adapter to a display: an adapter with the second handle gets the rectangle of
// the second display in the driver's list.
constexpr HMONITOR firstMonitor = 0x10001;
constexpr HMONITOR secondMonitor = 0x10002;

class Adapters : public test::DeviceTest {};

TEST_F(Adapters, AttributesAndDescriptionComeFromCapsAndIdentifier) {
    NullAdapter a = adapter(0x10DE, D3DPS_VERSION(2, 0), firstMonitor);
    a.facts.caps.MaxTextureWidth = 4096;
    a.facts.caps.MaxTextureHeight = 2048;
    a.facts.caps.MaxAnisotropy = 8;
    a.facts.caps.RasterCaps = 0x1234;
    a.facts.identifier.DeviceId = 0x1B80;
    a.facts.identifier.SubSysId = 0x77;
    a.facts.identifier.Revision = 0xA1;
    backend->setAdapters({a});
    makeDevice();
    // The names are written in differing case because the lookup ignores it. An unknown name
    // answers 0.
    const struct {
        const char16_t* name;
        int32_t value;
    } cases[] = {
        {u"PixelShaderVersion", static_cast<int32_t>(D3DPS_VERSION(2, 0))},
        {u"maxtexturewidth", 4096},
        {u"MaxTextureHeight", 2048},
        {u"maxanisotropy", 8},
        {u"rastercaps", 0x1234},
        {u"VENDORID", 0x10DE},
        {u"deviceid", 0x1B80},
        {u"subsysid", 0x77},
        {u"revision", 0xA1},
        {u"nothing", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(device->adapterAttribute(c.name, 0), c.value) << String(c.name).size();
    EXPECT_EQ(device->adapterText(u"Description", 0), u"Recording null adapter");
    // A numeric attribute asked for as text gives an empty string. That is not a failure, so the
    // log stays empty.
    EXPECT_EQ(device->adapterText(u"vendorid", 0), u"");
    EXPECT_TRUE(log->take().empty());
}

TEST_F(Adapters, AFailedQueryAnswersZeroAndIsNotCached) {
    backend->setAdapters({adapter(0x8086, D3DPS_VERSION(3, 0), firstMonitor)});
    makeDevice();
    // Spoils the first read of adapter 0. If the resulting 0 were cached, the second query below
    // would answer 0 again instead of 0x8086.
    failNextD3D9Call("GetAdapterIdentifier", D3DERR_INVALIDCALL);
    EXPECT_EQ(device->adapterAttribute(adapterAttributes::vendorId, 0), 0);
    EXPECT_EQ(device->lastResultClass(), DeviceResultClass::rejected);
    EXPECT_EQ(log->take().size(), 1u);
    // Read again, now without failure, and kept.
    EXPECT_EQ(device->adapterAttribute(adapterAttributes::vendorId, 0), 0x8086);
    // The cached adapter is not read again, so the fault waits for the next adapter read.
    failNextD3D9Call("GetDeviceCaps", D3DERR_DEVICELOST);
    EXPECT_EQ(device->adapterText(adapterAttributes::description, 0), u"Recording null adapter");
    // Adapter 3 does not exist, but its read meets the queued fault first. The class is therefore
    // failed with the lost mark, and not the rejection that the next read gets.
    EXPECT_EQ(device->adapterAttribute(adapterAttributes::vendorId, 3), 0);
    EXPECT_EQ(device->lastResultClass(), DeviceResultClass::failed);
    EXPECT_EQ(device->lostMark(), deviceLostMark);
    // A missing adapter fails each time.
    EXPECT_EQ(device->adapterText(adapterAttributes::description, 3), u"");
    EXPECT_EQ(device->lastResultClass(), DeviceResultClass::rejected);
    // The mark describes the latest result, so a later failure of another kind clears it.
    EXPECT_EQ(device->lostMark(), 0);
}

TEST_F(Adapters, AdapterForRectTakesTheLargestOverlapAndTheLowerIndexOnATie) {
    test::ScopedDisplayFacts facts;
    DisplayInfo left;
    left.bounds = {0, 0, 1000, 800};
    DisplayInfo right;
    right.bounds = {1000, 0, 2000, 800};
    right.primary = false;
    test::nullDriver().setDisplays({left, right});
    // The displays were replaced while the module was running; the restart makes it take up the
    // new list.
    stopMonitorsModule();
    startMonitorsModule();
    backend->setAdapters(
        {adapter(0x10DE, D3DPS_VERSION(3, 0), firstMonitor), adapter(0x10DE, D3DPS_VERSION(3, 0), secondMonitor)});
    makeDevice();
    EXPECT_EQ(device->adapterMonitorRect(1).left, 1000);
    EXPECT_EQ(device->adapterForRect({100, 100, 300, 300}), 0);
    EXPECT_EQ(device->adapterForRect({1100, 100, 1300, 300}), 1);
    // The rectangle is 400 wide: 100 of it lies on the left display and 300 on the right, so the
    // second adapter wins.
    EXPECT_EQ(device->adapterForRect({900, 100, 1300, 300}), 1);
    EXPECT_EQ(device->adapterForRect({900, 100, 1100, 300}), 0); // equal halves
    // A rectangle that touches no display, like the empty one after it, falls back to adapter 0.
    EXPECT_EQ(device->adapterForRect({5000, 5000, 5100, 5100}), 0);
    EXPECT_EQ(device->adapterForRect({}), 0);
    stopMonitorsModule();
    startMonitorsModule();
}

TEST_F(Adapters, DisplayModeGivesMonitorRefreshAndFormat) {
    test::ScopedDisplayFacts facts;
    DisplayInfo screen;
    screen.bounds = {0, 0, 1280, 1024};
    test::nullDriver().setDisplays({screen});
    stopMonitorsModule();
    startMonitorsModule();
    NullAdapter a = adapter(0x10DE, D3DPS_VERSION(3, 0), firstMonitor);
    a.facts.displayMode = {1280, 1024, 75, D3DFMT_X8R8G8B8};
    backend->setAdapters({a});
    makeDevice();
    AdapterDisplayMode mode;
    // A value that no adapter here has, to show that the query leaves this field alone.
    mode.adapter = 9;
    ASSERT_TRUE(device->displayMode(mode, 0));
    EXPECT_EQ(mode.monitorRect.right, 1280);
    EXPECT_EQ(mode.monitorRect.bottom, 1024);
    EXPECT_EQ(mode.refreshRate, 75u);
    EXPECT_EQ(mode.format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(mode.adapter, 9); // the caller's
    EXPECT_FALSE(device->displayMode(mode, 4));
    EXPECT_EQ(device->lastResultClass(), DeviceResultClass::rejected);
    stopMonitorsModule();
    startMonitorsModule();
}

TEST_F(Adapters, TierAndPixelShadersFollowVendorAndVersion) {
    // The same shader version can give different tiers: 2.0 is tier 1 for vendor 0x8086 but tier 2
    // for 0x10DE. The rows below version 2.0 get tier 0 and no pixel shaders.
    const struct {
        DWORD vendor;
        DWORD pixelShader;
        int32_t tier;
        bool pixelShaders;
    } cases[] = {
        {0x8086, D3DPS_VERSION(3, 0), 2, true},
        {0x8086, D3DPS_VERSION(2, 0), 1, true},
        {0x8086, D3DPS_VERSION(1, 4), 0, false},
        {0x10DE, D3DPS_VERSION(2, 0), 2, true},
        {0x1002, D3DPS_VERSION(3, 0), 2, true},
        {0x1002, D3DPS_VERSION(1, 4), 0, false},
        {0x1234, 0, 0, false},
    };
    for (const auto& c : cases) {
        backend->setAdapters({adapter(c.vendor, c.pixelShader, firstMonitor)});
        // The device keeps the adapter facts it has read, so each row needs a new device after the
        // adapters change.
        makeDevice();
        EXPECT_EQ(device->gpuTier(0), c.tier) << c.vendor << " " << c.pixelShader;
        EXPECT_EQ(device->supportsPixelShaders(0), c.pixelShaders) << c.vendor << " " << c.pixelShader;
    }
    EXPECT_EQ(pixelShaderVersionCode(2, 0), D3DPS_VERSION(2, 0));
}

TEST_F(Adapters, VendorClassOfTheProcessDevice) {
    const struct {
        DWORD vendor;
        int32_t vendorClass;
    } cases[] = {{0x1002, 2}, {0x10DE, 1}, {0x8086, 0}, {0x5333, 3}};
    for (const auto& c : cases) {
        backend->setAdapters({adapter(c.vendor, D3DPS_VERSION(3, 0), firstMonitor)});
        // Drops the process device, so that the next query makes one over the adapters just set
        // and does not answer for the previous row.
        stopGraphicsDeviceInstanceModule();
        EXPECT_EQ(gpuVendorClass(), c.vendorClass) << c.vendor;
    }
    stopGraphicsDeviceInstanceModule();
    failNextD3D9Call("Direct3DCreate9Ex", D3DERR_NOTAVAILABLE);
    EXPECT_EQ(graphicsDevice(), nullptr);
    // Without a device the class is 3, the same as for the vendor 0x5333 in the table.
    EXPECT_EQ(gpuVendorClass(), 3);
    stopGraphicsDeviceInstanceModule();
}

TEST_F(Adapters, LuminanceTexturesAreAskedAgainAfterNoButNeverAfterYes) {
    makeDevice();
    failNextD3D9Call("CheckDeviceFormat", D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(device->supportsLuminanceTextures(0));
    EXPECT_TRUE(device->supportsLuminanceTextures(0));
    // A cached yes does not call Direct3D: the fault stays queued.
    failNextD3D9Call("CheckDeviceFormat", D3DERR_NOTAVAILABLE);
    EXPECT_TRUE(device->supportsLuminanceTextures(0));
    host::IDirect3D9Ex* direct3D = device->direct3D();
    // Calls Direct3D directly to collect the queued fault. Had the cached yes asked Direct3D, the
    // fault would be spent and this call would not return it.
    EXPECT_EQ(direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_L8),
              D3DERR_NOTAVAILABLE);
}

class ProbeDevice : public test::DeviceTest {};

TEST_F(ProbeDevice, IsMadeOnTheHiddenFocusWindowWithTheProbeParameters) {
    makeDevice();
    ASSERT_NE(device->probeDevice(), nullptr);
    ASSERT_EQ(backend->devices().size(), 1u);
    const D3DPRESENT_PARAMETERS& p = device->probeParameters();
    EXPECT_EQ(p.BackBufferWidth, 16u);
    EXPECT_EQ(p.BackBufferHeight, 16u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_TRUE(p.Windowed);
    HiddenToolWindow* focus = deviceFocusWindow();
    // The device needs a real window for its focus, so the handle must exist even though the
    // window is never shown.
    ASSERT_NE(focus->handle(), 0u);
    EXPECT_FALSE(IsWindowVisible(focus->handle()));
    RECT rect{};
    GetWindowRect(focus->handle(), &rect);
    // The window has the same 16 by 16 size as the back buffer.
    EXPECT_EQ(rect.right - rect.left, 16);
    EXPECT_EQ(rect.bottom - rect.top, 16);
}

TEST_F(ProbeDevice, IsNotMadeOutsideTheVersionSetOrWhenCreationFails) {
    const uint32_t saved = probeDeviceVersionSet;
    // An empty set holds no version, so no probe device is made. The saved set returns before the
    // second half, which would otherwise pass without reaching the failed creation.
    probeDeviceVersionSet = 0;
    makeDevice();
    EXPECT_EQ(device->probeDevice(), nullptr);
    probeDeviceVersionSet = saved;
    failNextD3D9Call("CreateDeviceEx", D3DERR_NOTAVAILABLE);
    makeDevice();
    EXPECT_EQ(device->probeDevice(), nullptr);
    EXPECT_EQ(device->lastResultClass(), DeviceResultClass::failed);
    // Without a probe device drawing may go on.
    EXPECT_TRUE(device->checkDeviceState());
}

TEST_F(ProbeDevice, CreationOnAWorkerThreadIsPostedToTheMainThread) {
    std::thread worker([this] { makeDevice(); });
    // Joined before the device is looked at, so that the pointer set by the worker can be read
    // here without a race.
    worker.join();
    EXPECT_EQ(device->probeDevice(), nullptr);
    EXPECT_TRUE(backend->devices().empty());
    // Runs the posted creation on the main thread; until then neither the device nor the backend
    // has a probe device.
    guiApplication->processMessages();
    EXPECT_NE(device->probeDevice(), nullptr);
    EXPECT_EQ(backend->devices().size(), 1u);
}

class DeviceState : public test::DeviceTest {};

TEST_F(DeviceState, LockedSessionAnswersNoWithoutAskingTheDevice) {
    makeDevice();
    // In this state an unlocked session leads to a reset. That no reset is recorded below shows
    // that the lock was looked at first.
    backend->setDeviceState(D3DERR_DEVICENOTRESET);
    postSessionChange(WTS_SESSION_LOCK);
    // The session change arrives as a message and takes effect only when the queue is pumped.
    guiApplication->processMessages();
    ASSERT_TRUE(isSessionLocked());
    EXPECT_FALSE(device->checkDeviceState());
    EXPECT_TRUE(backend->lastDevice()->resets.empty());
    postSessionChange(WTS_SESSION_UNLOCK);
    guiApplication->processMessages();
    EXPECT_TRUE(device->checkDeviceState());
    EXPECT_EQ(backend->lastDevice()->resets.size(), 1u);
}

TEST_F(DeviceState, LostOccludedAndModeChangesAnswerNo) {
    makeDevice();
    // Two of these three are success codes, so testing for failure alone would let drawing go on
    // while the window is covered or the mode has changed.
    for (HRESULT state : {D3DERR_DEVICELOST, S_PRESENT_OCCLUDED, S_PRESENT_MODE_CHANGED}) {
        backend->setDeviceState(state);
        EXPECT_FALSE(device->checkDeviceState()) << state;
    }
    backend->setDeviceState(D3D_OK);
    EXPECT_TRUE(device->checkDeviceState());
}

TEST_F(DeviceState, NotResetIsResetOnTheMainThreadAndPostedFromAWorker) {
    makeDevice();
    backend->setDeviceState(D3DERR_DEVICENOTRESET);
    bool answer = false;
    std::thread worker([&] { answer = device->checkDeviceState(); });
    worker.join();
    // The worker is told yes although the reset is only posted: none is recorded until the main
    // thread pumps its messages.
    EXPECT_TRUE(answer);
    EXPECT_TRUE(backend->lastDevice()->resets.empty());
    guiApplication->processMessages();
    EXPECT_EQ(backend->lastDevice()->resets.size(), 1u);
    // On the main thread the reset runs at once.
    backend->setDeviceState(D3DERR_DEVICENOTRESET);
    EXPECT_TRUE(device->checkDeviceState());
    EXPECT_EQ(backend->lastDevice()->resets.size(), 2u);
    // A reset that fails answers no.
    backend->setDeviceState(D3DERR_DEVICENOTRESET);
    failNextD3D9Call("Reset", D3DERR_INVALIDCALL);
    EXPECT_FALSE(device->checkDeviceState());
}

TEST_F(DeviceState, WithPostingOffAWorkerResetsItself) {
    makeDevice();
    // The switch is process-wide, so it is put back as soon as the worker has ended.
    postFromOtherThreads = false;
    backend->setDeviceState(D3DERR_DEVICENOTRESET);
    bool answer = false;
    std::thread worker([&] { answer = device->checkDeviceState(); });
    worker.join();
    postFromOtherThreads = defaultPostFromOtherThreads;
    EXPECT_TRUE(answer);
    // The reset is already there without any pumping of messages, so the worker did it itself.
    EXPECT_EQ(backend->lastDevice()->resets.size(), 1u);
}

} // namespace
} // namespace zt
