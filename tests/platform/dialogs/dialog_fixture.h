/*
 * Installs a scripted backend and a chosen OS major version for the life of one object, and puts
 * the former ones back when it ends. A test queues answers on the backend, runs a dialog, then
 * reads what the dialog asked for through request(). Both replaced values are global, so nested
 * objects must end in reverse order of their making.
 */
#pragma once
// What the file dialog tests share: the scripted backend, the OS version the test picks (6 and
// later take the COM dialogs, earlier ones the legacy dialogs), and an owner window.
#include <memory>
#include <string>

#include "foundation/core/types.h"
#include "host/shell/dialogs/dialog_registration.h"
#include "host/shell/dialogs/scripted_file_dialog_backend.h"
#include "host/winsys/windows.h"
#include "platform/system/os_version.h"
#include "tests/platform/windows/test_window_class.h"

namespace zt::test {

class ScriptedDialogs {
public:
    explicit ScriptedDialogs(uint32_t major)
        : backend(std::make_shared<host::ScriptedFileDialogBackend>())
        , previous_(host::setFileDialogBackend(backend))
        , savedMajor_(osVersion.major) {
        host::registerShellDialogs();
        osVersion.major = major;
    }
    ~ScriptedDialogs() {
        host::setFileDialogBackend(previous_);
        osVersion.major = savedMajor_;
    }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    const host::FileDialogRequest& request(std::size_t i = 0) const { return backend->requests().at(i); }

    // Declared before previous_: members are set up in this order, and previous_ is the result of
    // installing this backend.
    std::shared_ptr<host::ScriptedFileDialogBackend> backend;

private:
    std::shared_ptr<host::FileDialogBackend> previous_;
    uint32_t savedMajor_;
};

inline host::HWND makeOwnerWindow(int32_t width = 300, int32_t height = 200) {
    static const host::ATOM atom = registerTestClass(u"FileDialogTestOwner", host::DefWindowProcW);
    (void)atom;
    return host::CreateWindowExW(0, u"FileDialogTestOwner", u"", host::WS_POPUP | host::WS_VISIBLE, 0, 0, width, height,
                                 0, 0, 0, nullptr);
}

// Widens char by char without decoding, so only ASCII text comes out right.
inline String wide(const std::string& text) {
    return String(text.begin(), text.end());
}

} // namespace zt::test
