#pragma once
// Special folders from the XDG base-directory variables and the user-dirs.dirs file that
// xdg-user-dirs writes: 26 (roaming application data) is $XDG_CONFIG_HOME, 28 (local
// application data) $XDG_DATA_HOME, 35 (common application data) the first of $XDG_DATA_DIRS,
// each with the specification's default when unset or not absolute; 0 is the namespace root
// (the empty list), whose path is the desktop folder of user-dirs.dirs. Other folders (the
// Windows folder, 36, among them) do not exist here.
#include <string>
#include <vector>

#include "host/shell/shell_folder.h"

namespace host {

constexpr int32_t CSIDL_DESKTOP = 0x0000;
constexpr int32_t CSIDL_APPDATA = 0x001A;
constexpr int32_t CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int32_t CSIDL_COMMON_APPDATA = 0x0023;
constexpr int32_t CSIDL_WINDOWS = 0x0024;

// E_INVALIDARG for a folder that does not exist here, E_FAIL when its variables give no path
// (no HOME either).
HRESULT SHGetSpecialFolderLocation(HWND owner, int32_t folder, ITEMIDLIST** list);
// The path into a buffer of MAX_PATH units; false (and an empty buffer) for a list that is not
// of the file system or a path that does not fit.
BOOL SHGetPathFromIDListW(const ITEMIDLIST* list, char16_t* path);
// The same in the system code page.
BOOL SHGetPathFromIDListA(const ITEMIDLIST* list, char* path);

// The XDG data folders in the order their files take precedence: $XDG_DATA_HOME, then each of
// $XDG_DATA_DIRS (each with the specification's default when unset; entries that are not
// absolute are passed over).
std::vector<std::string> xdgDataFolders();

// The user's desktop folder: XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else
// $HOME/Desktop; empty without a home.
std::u16string desktopDirectory();

using SHGetPathFromIDListWProc = BOOL (*)(const ITEMIDLIST* list, char16_t* path);

} // namespace host
