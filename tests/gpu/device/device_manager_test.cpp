/*
 * Checks the process-wide device hooks and settings against the recording null backend, and the
 * helpers that place a window and move it in and out of the top-most group. The device tests
 * change the backend's adapters or queue a failure and then read the answer. The window tests use
 * a second fixture with two overlapping pop-ups, and judge the stacking by the window hit at a
 * shared point as well as by the extended style. Process-wide state such as the vsync mode and the
 * floating-point environment is put back before a test ends.
 */
#include "gpu/device/device_manager.h"

#include <gtest/gtest.h>

#include <cfenv>

#include "gpu/device/graphics_device.h"
#include "gpu/gpu_constants.h"
#include "host/d3d9/d3d9.h"
#include "host/winsys/activation.h"
#include "host/winsys/windows.h"
#include "platform/windows/hidden_tool_window.h"
#include "platform/windows/rendered_native_window.h"
#include "tests/gpu/device/device_fixture.h"

namespace zt {
namespace {

using namespace host;

class DeviceManager : public test::DeviceTest {};

TEST_F(DeviceManager, HardwareRasterizationIsTheGpuCheck) {
    EXPECT_EQ(gpuCheckHook, &isHardwareRasterizationAvailable);
    EXPECT_EQ(graphicsDeviceHook, &createGraphicsDevice);
    EXPECT_TRUE(gpuCheckHook());
    d3d9::NullAdapter software = d3d9::defaultNullAdapter();
    // With no device capability bits set the answer is no, although an adapter is present.
    software.facts.caps.DevCaps = 0;
    backend->setAdapters({software});
    EXPECT_FALSE(isHardwareRasterizationAvailable());
    backend->setAdapters({d3d9::defaultNullAdapter()});
    failNextD3D9Call("Direct3DCreate9Ex", D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(isHardwareRasterizationAvailable());
    // The failure queued above was used up by the check before, so the creation needs one of its
    // own.
    failNextD3D9Call("Direct3DCreate9Ex", D3DERR_NOTAVAILABLE);
    EXPECT_EQ(createGraphicsDevice(), nullptr);
    // The checks open Direct3D themselves and must release it again, whether they answered yes or
    // no.
    EXPECT_TRUE(liveD3D9Objects().empty());
}

TEST_F(DeviceManager, NewDevicesTakeTheVsyncSetting) {
    EXPECT_EQ(vsyncMode, defaultVsyncMode);
    // A device takes the mode when it is made, so each half of the test changes the setting first
    // and then makes a new device.
    selectImmediatePresentation();
    EXPECT_EQ(makeDevice()->vsyncMode, 1);
    vsyncMode = defaultVsyncMode;
    EXPECT_EQ(makeDevice()->vsyncMode, defaultVsyncMode);
}

TEST_F(DeviceManager, FloatingPointStateIsMaskedFromStartAndRestoredAtEnd) {
    std::fenv_t before;
    std::fegetenv(&before);
    // The module is stopped first so that its next start finds the traps enabled here: the start
    // masks them to 0, and the stop brings back exactly these two.
    stopDeviceManagerModule();
    feenableexcept(FE_DIVBYZERO | FE_INVALID);
    startDeviceManagerModule();
    EXPECT_EQ(fegetexcept(), 0);
    stopDeviceManagerModule();
    EXPECT_EQ(fegetexcept(), FE_DIVBYZERO | FE_INVALID);
    // The traps go before the module starts again; otherwise it would save them as the state to
    // restore.
    std::fesetenv(&before);
    startDeviceManagerModule();
}

TEST_F(DeviceManager, WindowPlacementRestoresTheRectangleAndLogsIt) {
    auto* hidden = new HiddenToolWindow;
    hidden->ensureCreated();
    const HWND window = hidden->handle();
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(setWindowPlacementRect(window, {10, 20, 110, 220}, false));
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement needs the structure's size filled in before the call.
    placement.length = sizeof(placement);
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.rcNormalPosition.left, 10);
    EXPECT_EQ(placement.rcNormalPosition.bottom, 220);
    const std::vector<std::string> lines = log->take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("10"), std::string::npos);
    EXPECT_FALSE(setWindowPlacementRect(0, {0, 0, 1, 1}, true));
    hidden->free();
}

// Two overlapping visible top-level windows of a plain class; the second one is made last and
// is the foreground window.
class TopmostSwitch : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        WNDCLASSEXW record{};
        record.cbSize = sizeof record;
        record.lpfnWndProc = DefWindowProcW;
        record.lpszClassName = className;
        RegisterClassExW(&record);
        released = CreateWindowExW(0, className, u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
        other = CreateWindowExW(0, className, u"", WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, 0, 0, 0, nullptr);
        ASSERT_NE(released, 0u);
        ASSERT_NE(other, 0u);
        SetForegroundWindow(other);
    }
    void TearDown() override {
        DestroyWindow(released);
        DestroyWindow(other);
        // A window class can be unregistered only when no window of it is left, so both windows
        // are destroyed first.
        UnregisterClassW(className, 0);
        test::DeviceTest::TearDown();
    }
    static bool isTopmost(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
    // Where the two windows overlap.
    static HWND inFront() { return WindowFromPoint({60, 60}); }

    static constexpr const char16_t* className = u"zt topmost switch test";
    HWND released = 0;
    HWND other = 0;
};

TEST_F(TopmostSwitch, TopmostPutsTheWindowAboveTheOthers) {
    ASSERT_EQ(inFront(), other);
    EXPECT_TRUE(setWindowTopmost(released, true));
    EXPECT_TRUE(isTopmost(released));
    EXPECT_EQ(inFront(), released);
    EXPECT_FALSE(isTopmost(other));
    EXPECT_FALSE(setWindowTopmost(0x7777, true));
}

TEST_F(TopmostSwitch, ReleasingBringsTheForegroundWindowInFront) {
    ASSERT_TRUE(setWindowTopmost(released, true));
    // The other window is active but still covered, because a top-most window stays above ordinary
    // ones whichever is in the foreground.
    SetForegroundWindow(other);
    ASSERT_EQ(GetForegroundWindow(), other);
    EXPECT_TRUE(setWindowTopmost(released, false));
    EXPECT_FALSE(isTopmost(released));
    // Made top-most and at once not top-most again: in front, and no longer in the top-most group.
    EXPECT_EQ(inFront(), other);
    EXPECT_FALSE(isTopmost(other));
}

TEST_F(TopmostSwitch, ATopmostForegroundWindowIsLeftAsItIs) {
    // Set directly and without activation, so that the foreground window is top-most by its own
    // choice before the release. Raising and lowering it, as for an ordinary window, would take
    // that style away.
    ASSERT_TRUE(SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE));
    ASSERT_TRUE(setWindowTopmost(released, true));
    SetForegroundWindow(other);
    EXPECT_TRUE(setWindowTopmost(released, false));
    EXPECT_TRUE(isTopmost(other));
    EXPECT_FALSE(isTopmost(released));
    EXPECT_EQ(inFront(), other);
}

TEST_F(TopmostSwitch, TheReleasedWindowInTheForegroundStaysWhereItIs) {
    ASSERT_TRUE(setWindowTopmost(released, true));
    // The released window is itself in the foreground, so no other window has to be brought before
    // it.
    SetForegroundWindow(released);
    ASSERT_EQ(GetForegroundWindow(), released);
    EXPECT_TRUE(setWindowTopmost(released, false));
    EXPECT_FALSE(isTopmost(released));
    EXPECT_EQ(inFront(), released);
}

} // namespace
} // namespace zt
