#include "gpu/device/device_manager.h"

#include <gtest/gtest.h>

#include <cfenv>

#include "gpu/device/graphics_device.h"
#include "gpu/gpu_constants.h"
#include "host/d3d9/d3d9.h"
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
    software.facts.caps.DevCaps = 0;
    backend->setAdapters({software});
    EXPECT_FALSE(isHardwareRasterizationAvailable());
    backend->setAdapters({d3d9::defaultNullAdapter()});
    failNextD3D9Call("Direct3DCreate9Ex", D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(isHardwareRasterizationAvailable());
    failNextD3D9Call("Direct3DCreate9Ex", D3DERR_NOTAVAILABLE);
    EXPECT_EQ(createGraphicsDevice(), nullptr);
    EXPECT_TRUE(liveD3D9Objects().empty());
}

TEST_F(DeviceManager, NewDevicesTakeTheVsyncSetting) {
    EXPECT_EQ(vsyncMode, defaultVsyncMode);
    selectImmediatePresentation();
    EXPECT_EQ(makeDevice()->vsyncMode, 1);
    vsyncMode = defaultVsyncMode;
    EXPECT_EQ(makeDevice()->vsyncMode, defaultVsyncMode);
}

TEST_F(DeviceManager, FloatingPointStateIsMaskedFromStartAndRestoredAtEnd) {
    std::fenv_t before;
    std::fegetenv(&before);
    stopDeviceManagerModule();
    feenableexcept(FE_DIVBYZERO | FE_INVALID);
    startDeviceManagerModule();
    EXPECT_EQ(fegetexcept(), 0);
    stopDeviceManagerModule();
    EXPECT_EQ(fegetexcept(), FE_DIVBYZERO | FE_INVALID);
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

} // namespace
} // namespace zt
