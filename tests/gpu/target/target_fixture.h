#pragma once
// Window targets over the recording null device: a graphics device, a visible top-level window
// of the null window driver standing for a native window, and the window subject over it, whose
// activity a test sets. Targets count their release handler's calls and are freed there.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "gpu/device/device_manager.h"
#include "gpu/device/graphics_device.h"
#include "gpu/gpu_constants.h"
#include "gpu/target/render_device.h"
#include "gpu/target/window_swap_chain.h"
#include "host/winsys/windows.h"
#include "platform/windows/viewport_subject.h"
#include "tests/gpu/device/device_fixture.h"

namespace zt::test {

class TestWindowSubject : public ViewportSubject {
public:
    TestWindowSubject()
        : ViewportSubject(0) {}
    bool isActive() override { return active; }
    bool active = true;
};

// Messages the test window received, for the hook tests.
struct ReceivedMessage {
    host::UINT message;
    host::WPARAM wParam;
    host::LPARAM lParam;
};
inline std::vector<ReceivedMessage>& receivedMessages() {
    static std::vector<ReceivedMessage> messages;
    return messages;
}

inline host::LRESULT recordingProc(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam) {
    if (message == host::WM_SETCURSOR || (message >= host::WM_MOUSEMOVE && message <= host::WM_XBUTTONDBLCLK)) {
        receivedMessages().push_back({message, wParam, lParam});
        return 0x55;
    }
    return host::DefWindowProcW(window, message, wParam, lParam);
}

class TargetTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        saved = {vsyncMode, exclusiveFullScreenEnabled, isIntelGpu, flipModelAllowed};
        host::WNDCLASSEXW record{};
        record.cbSize = sizeof record;
        record.lpfnWndProc = recordingProc;
        record.lpszClassName = className;
        host::RegisterClassExW(&record);
        receivedMessages().clear();
        makeDevice();
    }
    void TearDown() override {
        windows.clear();
        for (host::HWND handle : handles) host::DestroyWindow(handle);
        host::UnregisterClassW(className, 0);
        vsyncMode = saved.vsync;
        exclusiveFullScreenEnabled = saved.exclusive;
        isIntelGpu = saved.intel;
        flipModelAllowed = saved.flip;
        DeviceTest::TearDown();
    }

    // A subject over a new visible window at the rectangle.
    TestWindowSubject* window(const Rect& rect, bool fullScreen = false) {
        const host::HWND handle = host::CreateWindowExW(0, className, u"", host::WS_POPUP | host::WS_VISIBLE, rect.left,
                                                        rect.top, rect.width(), rect.height(), 0, 0, 0, nullptr);
        handles.push_back(handle);
        auto subject = Ref<TestWindowSubject>::adopt(new TestWindowSubject);
        subject->setWindowHandle(handle);
        subject->update(rect, {rect.left, rect.top}, fullScreen);
        windows.push_back(subject);
        return subject.get();
    }

    AdapterDisplayMode mode() {
        AdapterDisplayMode m;
        EXPECT_TRUE(device->displayMode(m, 0));
        return m;
    }

    // Counts each target's release and frees it.
    static void countRelease(void* data, RefCountedObject* object) {
        ++(*static_cast<std::map<RefCountedObject*, int>*>(data))[object];
        object->free();
    }
    ReleaseHandler counting() { return {countRelease, &released}; }
    // Releases in all; addresses of freed objects may come back for new ones.
    int releases() const {
        int all = 0;
        for (const auto& entry : released) all += entry.second;
        return all;
    }

    WindowSwapChain* target(ViewportSubject* subject) {
        WindowSwapChain* made = device->createWindowTarget(subject, mode());
        if (made) made->releaseHandler = counting();
        return made;
    }

    struct Settings {
        uint8_t vsync;
        bool exclusive;
        bool intel;
        bool flip;
    } saved{};
    static constexpr const char16_t* className = u"zt target test window";
    std::vector<host::HWND> handles;
    std::vector<Ref<TestWindowSubject>> windows;
    std::map<RefCountedObject*, int> released;
};

} // namespace zt::test
