/*
 * Connects a legacy file dialog to a FileDialogHook object. fileDialogHookProc takes the waiting
 * object on WM_INITDIALOG and subclasses the hook dialog with it; later messages arrive through
 * route at windowProc, which calls the matching operation and passes them on. teardown undoes the
 * subclassing.
 */
#include "platform/dialogs/file_dialog_hook.h"

#include <utility>

#include "host/shell/dialogs/common_dialogs.h"
#include "host/winsys/windows.h"
#include "platform/system/platform_api.h"
#include "platform/windows/subclassing.h"

namespace zt {

using namespace host;

FileDialogHook* currentDialogHook = nullptr;

namespace {

// CDM_GETFILEPATH's buffer: one unit more than a path may use.
constexpr std::size_t selectedPathUnits = 261;

} // namespace

LRESULT FileDialogHook::route(void* data, RoutedMessage& message) {
    return static_cast<FileDialogHook*>(data)->windowProc(message);
}

UINT_PTR fileDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITDIALOG || !currentDialogHook) return 0;
    FileDialogHook* hook = currentDialogHook;
    hook->dialogWindow = dialog;
    hook->replacedProcedure = subclassWindow(dialog, {FileDialogHook::route, hook});
    RoutedMessage first{dialog, message, wParam, lParam};
    const LRESULT result = hook->windowProc(first);
    // Cleared once taken, so that a later WM_INITDIALOG cannot subclass another window with the
    // same object.
    currentDialogHook = nullptr;
    return static_cast<UINT_PTR>(result);
}

LRESULT FileDialogHook::windowProc(RoutedMessage& m) {
    switch (m.message) {
    case WM_DESTROY:
        destroyed();
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(m.lParam);
        if (!header) break;
        if (header->code == CDN_SELCHANGE)
            selectionChanged();
        else if (header->code == CDN_FOLDERCHANGE)
            folderChanged();
        else if (header->code == CDN_INITDONE)
            initDone();
        break;
    }
    case WM_INITDIALOG:
        return 0;
    default:
        break;
    }
    return platformApi->callWindowProc(replacedProcedure, m.window, m.message, m.wParam, m.lParam);
}

String FileDialogHook::selectedPath() {
    Char buffer[selectedPathUnits] = {};
    // The hook dialog is a child of the real file dialog, which answers this message. It is told
    // 260 units, so the last of the 261 stays zero.
    const LRESULT need = platformApi->sendMessage(GetParent(dialogWindow), CDM_GETFILEPATH, selectedPathUnits - 1,
                                                  reinterpret_cast<LPARAM>(buffer));
    // The answer is the size needed, terminator included, or negative on failure. 260 is accepted;
    // 261 or more gives an empty string rather than a cut path.
    if (need <= 0 || static_cast<std::size_t>(need) >= selectedPathUnits) return {};
    return String(buffer);
}

void FileDialogHook::teardown() {
    // Must name the same route and object pair that fileDialogHookProc subclassed with.
    if (dialogWindow && replacedProcedure)
        unsubclassWindow(dialogWindow, {route, this}, std::exchange(replacedProcedure, nullptr));
    RefCountedObject::teardown();
}

} // namespace zt
