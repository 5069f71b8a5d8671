#pragma once
// A window for the input tests: it logs WM_SETCURSOR, and input reaches it as the null driver
// plays it, taken and translated the way a message loop does.
#include <functional>
#include <vector>

#include "host/winsys/keyboard.h"
#include "host/winsys/messages.h"
#include "host/winsys/windows.h"
#include "platform/system/notification_hub.h"
#include "tests/support/null_driver.h"

namespace zt::test {

inline std::vector<host::MSG> setCursorLog;

inline host::LRESULT inputWindowProc(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam) {
    if (message == host::WM_SETCURSOR) setCursorLog.push_back({window, message, wParam, lParam, 0, {0, 0}});
    return host::DefWindowProcW(window, message, wParam, lParam);
}

// A visible window without a frame, so that its client area is its rectangle.
class InputWindow {
public:
    explicit InputWindow(host::RECT r = {100, 50, 300, 150}) {
        static const host::ATOM atom = [] {
            host::WNDCLASSEXW record{};
            record.cbSize = sizeof record;
            record.lpfnWndProc = inputWindowProc;
            record.lpszClassName = u"InputTestWindow";
            return host::RegisterClassExW(&record);
        }();
        (void)atom;
        handle = host::CreateWindowExW(0, u"InputTestWindow", u"", host::WS_POPUP | host::WS_VISIBLE, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, 0, 0, 0, nullptr);
        takeAll();
    }
    ~InputWindow() {
        // Whatever the test held goes up again, so the next one starts with nothing down.
        for (host::UINT key : {host::VK_SHIFT, host::VK_CONTROL, host::VK_MENU, host::VK_LWIN, host::VK_RWIN})
            play(host::WM_KEYUP, key, 0xC0000001);
        takeAll();
        host::DestroyWindow(handle);
        takeAll();
    }
    InputWindow(const InputWindow&) = delete;
    InputWindow& operator=(const InputWindow&) = delete;

    void play(host::UINT message, host::WPARAM wParam, host::LPARAM lParam) const {
        nullDriver().queueInput({handle, message, wParam, lParam, 0, {0, 0}});
    }
    // Takes every waiting message in turn, translates it and hands it over as the record the
    // window backend decodes, before the next one is taken (the key state is the message's).
    void deliverAll(const std::function<void(const MessageRecord&)>& receive) const {
        host::MSG m;
        while (host::PeekMessageW(&m, 0, 0, 0, host::PM_REMOVE)) {
            // The window is painted (the default procedure validates it), or it would be for ever.
            if (m.message == host::WM_PAINT) {
                host::DispatchMessageW(&m);
                continue;
            }
            host::TranslateMessage(&m);
            receive({m.message, m.wParam, m.lParam, 0});
        }
    }
    void takeAll() const {
        deliverAll([](const MessageRecord&) {});
    }

    host::HWND handle = 0;
};

// A key message's lParam: one repeat, the scan code and the flags of the high word.
inline host::LPARAM keyBits(host::UINT scanCode, host::WORD flags = 0) {
    return static_cast<host::LPARAM>(1u | (scanCode | flags) << 16);
}

} // namespace zt::test
