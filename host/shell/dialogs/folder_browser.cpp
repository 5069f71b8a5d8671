/*
 * Runs the folder picker: SHBrowseForFolderW creates a window, lets the caller's callback
 * preselect a folder through it, then hands a folder request to the modal file dialog and turns
 * the chosen path into an item list. The browser object lives on the stack and is reached from the
 * window procedure through GWLP_USERDATA, so the window is destroyed on the normal and on the
 * throwing path before the object goes.
 */
#include "host/shell/dialogs/folder_browser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/kernel/file_system.h"
#include "host/shell/dialogs/common_dialogs.h"
#include "host/shell/dialogs/dialog_constants.h"
#include "host/shell/dialogs/modal_file_dialog.h"
#include "host/shell/item_id_lists.h"
#include "host/shell/special_folders.h"
#include "host/winsys/windows.h"

namespace host {

namespace {

class FolderBrowser final : public ModalFileDialog {
public:
    // Written by folderBrowserProc, read when the request is filled.
    std::u16string selection;
};

} // namespace

LRESULT folderBrowserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == BFFM_SETSELECTIONW && wParam && lParam) {
        // Null until SHBrowseForFolderW has stored the browser, as during the window's creation.
        if (auto* browser = reinterpret_cast<FolderBrowser*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            browser->selection = reinterpret_cast<const char16_t*>(lParam);
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

ITEMIDLIST* SHBrowseForFolderW(BROWSEINFOW* info) {
    if (!info) return nullptr;
    registerDialogWindowClasses();
    FolderBrowser browser;
    const LegacyDialogLayout& layout = legacyDialogLayout;
    const HWND window =
        CreateWindowExW(0, dialogClassNames.folderBrowser, info->lpszTitle ? info->lpszTitle : u"", WS_POPUP, layout.x,
                        layout.y, layout.standardWidth, layout.standardHeight, info->hwndOwner, 0, 0, nullptr);
    if (!window) return nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&browser));
    FileDialogAnswer answer;
    try {
        ShowWindow(window, SW_SHOW);
        // The callback must run before the request is filled: a selection sent later is stored but
        // no longer read.
        if (info->lpfn) info->lpfn(window, BFFM_INITIALIZED, 0, info->lParam);
        FileDialogRequest request;
        request.kind = FileDialogKind::folder;
        request.owner = info->hwndOwner;
        request.title = info->lpszTitle ? info->lpszTitle : u"";
        request.initialFolder = browser.selection;
        if (request.initialFolder.empty() && info->pidlRoot) {
            char16_t root[MAX_PATH];
            if (SHGetPathFromIDListW(info->pidlRoot, root)) request.initialFolder = root;
        }
        request.pathMustExist = true;
        answer = browser.run(request);
    } catch (...) {
        DestroyWindow(window);
        throw;
    }
    DestroyWindow(window);
    if (answer.outcome != FileDialogOutcome::confirmed) return nullptr;
    // checkedAnswer fails a confirmed answer without paths, so front() exists. "/a/b" gives a and
    // b, the root an empty list.
    const std::vector<std::u16string> names = pathSegments(answer.paths.front(), true);
    if (info->pszDisplayName) {
        // Cut so that the terminator still fits into MAX_PATH units.
        const std::u16string name = (names.empty() ? std::u16string(u"/") : names.back()).substr(0, MAX_PATH - 1);
        std::memcpy(info->pszDisplayName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    }
    return makeItemIdList(names);
}

} // namespace host
