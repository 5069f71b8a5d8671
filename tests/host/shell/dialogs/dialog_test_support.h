#pragma once
// What the shell dialogs' tests share: the scripted backend installed for a test, an owner
// window, and a window whose posted messages show that the dialog's loop ran.
#include <memory>
#include <vector>

#include "host/shell/dialogs/dialog_registration.h"
#include "host/shell/dialogs/scripted_file_dialog_backend.h"
#include "host/winsys/windows.h"

namespace host::test {

// Installs a scripted backend and puts the previous one back.
class ScriptedBackendScope {
public:
    ScriptedBackendScope()
        : backend(std::make_shared<ScriptedFileDialogBackend>())
        , previous_(setFileDialogBackend(backend)) {
        registerShellDialogs();
    }
    ~ScriptedBackendScope() { setFileDialogBackend(previous_); }
    ScriptedBackendScope(const ScriptedBackendScope&) = delete;
    ScriptedBackendScope& operator=(const ScriptedBackendScope&) = delete;

    std::shared_ptr<ScriptedFileDialogBackend> backend;

private:
    std::shared_ptr<FileDialogBackend> previous_;
};

// The messages a window of the test class received.
inline std::vector<UINT>& receivedMessages() {
    static std::vector<UINT> messages;
    return messages;
}

inline LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER) receivedMessages().push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
}

// A visible top-level window; destroyed with the object.
class TestWindow {
public:
    TestWindow() {
        static const bool registered = [] {
            WNDCLASSEXW record{};
            record.cbSize = sizeof record;
            record.lpfnWndProc = recordingProc;
            record.lpszClassName = u"ShellDialogTestOwner";
            return RegisterClassExW(&record) != 0;
        }();
        (void)registered;
        handle =
            CreateWindowExW(0, u"ShellDialogTestOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
        receivedMessages().clear();
    }
    ~TestWindow() { DestroyWindow(handle); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND handle = 0;
};

} // namespace host::test
