#pragma once
// The shell's folder browser: a window of the core (owned by the owner) while the file dialog
// backend lets the user pick a folder. The callback gets BFFM_INITIALIZED with the browser's
// window and may preselect a folder with BFFM_SETSELECTIONW (wParam TRUE, a path); the backend
// starts there, else at the root.
#include <cstdint>

#include "host/shell/shell_folder.h"

namespace host {

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SETSELECTIONW = 0x0400 + 103;

using BFFCALLBACK = int32_t (*)(HWND window, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOW {
    HWND hwndOwner;
    const ITEMIDLIST* pidlRoot;
    // MAX_PATH units: the chosen folder's display name.
    char16_t* pszDisplayName;
    const char16_t* lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int32_t iImage;
};
static_assert(sizeof(BROWSEINFOW) == 64);

// The chosen folder's list (from the task allocator), or null when the user cancelled or no
// browser could be shown.
ITEMIDLIST* SHBrowseForFolderW(BROWSEINFOW* info);

// The browser window's procedure (its class is registered with the dialogs').
LRESULT folderBrowserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace host
