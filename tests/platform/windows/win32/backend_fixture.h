/*
 * Puts a recording table in the place of the global platformApi, then makes the application, so
 * that calls through the table are logged and still carried out by the base class. Tests get their
 * windows from window(), which keeps the owning reference in the fixture and hands out a plain
 * pointer. Teardown undoes this in reverse: windows, waiting messages, application, and last the
 * table, which is a member of the fixture and must not stay installed after it.
 */
#pragma once
// What the Win32 window backend's tests share: a PlatformApi that records the calls the backend
// makes through it, a native window on the backend that logs its events and input, and a
// fixture with the GUI application (its hidden window owns the backend windows), the null
// driver's default display and no accent colour.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/core/ref.h"
#include "gui/services/accent_color.h"
#include "host/winsys/activation.h"
#include "host/winsys/messages.h"
#include "host/winsys/windows.h"
#include "platform/loop/application.h"
#include "platform/system/platform_api.h"
#include "platform/windows/native_window.h"
#include "platform/windows/win32/win32_window_backend.h"
#include "tests/support/null_driver.h"

namespace zt::test {

inline std::string rectText(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The calls of the backend through the table, one line each.
class RecordingApi : public PlatformApi {
public:
    std::vector<std::string> calls;

    host::HWND createWindow(const WindowCreateParams& p, void* creationParam) override {
        // Created first and logged afterwards, so lines from calls made during creation come
        // before the "create" line. The destroy and show overrides log first, and lines from
        // nested calls follow theirs.
        const host::HWND window = PlatformApi::createWindow(p, creationParam);
        calls.push_back("create " + std::to_string(p.style) + " " + std::to_string(p.exStyle) + " " +
                        std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(p.width) + "x" +
                        std::to_string(p.height) + " owner " + std::to_string(p.parent));
        return window;
    }
    bool destroyWindow(host::HWND window) override {
        calls.push_back("destroy");
        return PlatformApi::destroyWindow(window);
    }
    bool showWindowCommand(host::HWND window, int32_t showIndex, bool direct) override {
        calls.push_back("show " + std::to_string(showIndex));
        return PlatformApi::showWindowCommand(window, showIndex, direct);
    }
    host::LONG_PTR setWindowLongPtr(host::HWND window, int32_t index, host::LONG_PTR value) override {
        // A procedure's address differs from run to run and could not be compared with a fixed
        // text.
        if (index != host::GWLP_WNDPROC) calls.push_back("long " + std::to_string(index) + " " + std::to_string(value));
        return PlatformApi::setWindowLongPtr(window, index, value);
    }
    host::LRESULT defWindowProc(host::HWND window, host::UINT message, host::WPARAM wParam,
                                host::LPARAM lParam) override {
        // Only system commands are logged, with wParam in decimal: SC_CLOSE (0xF060) appears as
        // 61536.
        if (message == host::WM_SYSCOMMAND) calls.push_back("default syscommand " + std::to_string(wParam));
        return PlatformApi::defWindowProc(window, message, wParam, lParam);
    }
};

// The window events a test window was told, and its input, in order.
class TestWindow : public NativeWindow {
public:
    std::vector<int32_t> events;
    std::vector<std::string> pointer;
    int32_t close = closeHides;
    std::function<void(int32_t)> onEvent;
    std::function<void(Rect&)> constrain;
    // When set, it is written during teardown, so the flag it points to must outlive the window.
    bool* freed = nullptr;

    TestWindow()
        : NativeWindow(Win32WindowBackend::setup) {}
    // The cast holds because the constructor passes Win32WindowBackend::setup.
    Win32WindowBackend* win32() const { return static_cast<Win32WindowBackend*>(backend()); }
    // Asking the backend for its handle makes the native window if there is none. The check keeps
    // this a plain query that answers 0 before creation.
    host::HWND handle() const { return win32()->hasWindow() ? win32()->windowHandle() : 0; }

    void onWindowEvent(int32_t kind) override {
        events.push_back(kind);
        // Runs after the event is recorded and before the base class handles it. If the callback
        // throws, the event is in the list but the base handling does not take place.
        if (onEvent) onEvent(kind);
        NativeWindow::onWindowEvent(kind);
    }
    // The value is returned as it is, so a test can also hand the window an action number it does
    // not know.
    int32_t closeAction() override { return close; }
    void constrainBounds(Rect& rect) override {
        if (constrain) constrain(rect);
    }
    void handlePointer(int32_t modifiers, int32_t x, int32_t y, int32_t button, int32_t action) override {
        // The line reads modifiers, position, button, action: "16 10,20 1 1".
        pointer.push_back(std::to_string(modifiers) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                          std::to_string(button) + " " + std::to_string(action));
    }

protected:
    void teardown() override {
        if (freed) *freed = true;
        NativeWindow::teardown();
    }
};

class Win32Backends : public ::testing::Test {
protected:
    void SetUp() override {
        clearAccentColor();
        saved = platformApi;
        // The table must be in place before the application is made, so that the application's own
        // calls go through it too. What it logged by then is cleared below, and a test starts with
        // empty lists.
        platformApi = &api;
        applicationFactory();
        api.calls.clear();
        nullDriver().clearCalls();
    }
    void TearDown() override {
        // The windows go while the application and the hidden window that owns them still exist;
        // pump then works off what their end left in the queue.
        windows.clear();
        pump();
        if (guiApplication) {
            // A test may have closed the application already, so shutdown is called only if it is
            // still open; it is freed either way.
            if (!guiApplication->closed()) guiApplication->shutdown();
            guiApplication->free();
        }
        platformApi = saved;
        host::SetActiveWindow(0);
        clearAccentColor();
    }
    TestWindow* window() {
        // The pointer stays valid until windows is cleared: when the vector grows it moves the
        // references, not the windows.
        windows.push_back(Ref<TestWindow>::adopt(new TestWindow));
        return windows.back().get();
    }
    // Takes and dispatches every waiting message.
    static void pump() {
        host::MSG m;
        // PeekMessageW returns at once when the queue is empty, so pump ends there, where
        // GetMessageW would wait.
        while (host::PeekMessageW(&m, 0, 0, 0, host::PM_REMOVE)) {
            host::TranslateMessage(&m);
            host::DispatchMessageW(&m);
        }
    }

    RecordingApi api;
    PlatformApi* saved = nullptr;
    ScopedDisplayFacts facts;
    std::vector<Ref<TestWindow>> windows;
};

} // namespace zt::test
