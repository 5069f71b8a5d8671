/*
 * Finds the user's folders from environment variables and the user-dirs.dirs file, and converts
 * between item-ID lists and path text. Variables and file are read again on each call, so a change
 * shows at the next one. absoluteVariable turns unusable values into empty strings, and the
 * callers take empty as the sign to use a default or to report that there is no path. The lists
 * are built from text alone, without checking that the folder exists.
 */
#include "host/shell/special_folders.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/kernel/code_pages.h"
#include "host/kernel/file_names.h"
#include "host/shell/item_id_lists.h"

namespace host {

namespace {

// user-dirs.dirs is a few lines; anything longer is not that file.
constexpr std::streamsize userDirsLimit = 65536;

// Strips repeated slashes as well, but leaves "/" as the root.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The variable's value when it is an absolute path; the base-directory rules ignore others.
std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? withoutTrailingSlash(value) : std::string();
}

// The argument must begin with '/': a HOME of "/home/ann/" with "/.config" gives
// "/home/ann/.config". Without a home the result is empty, not a folder at the root.
std::string belowHome(const char* relative) {
    const std::string home = absoluteVariable("HOME");
    return home.empty() ? home : withoutTrailingSlash(home) + relative;
}

std::string configHome() {
    const std::string config = absoluteVariable("XDG_CONFIG_HOME");
    return config.empty() ? belowHome("/.config") : config;
}

std::string dataHome() {
    const std::string data = absoluteVariable("XDG_DATA_HOME");
    return data.empty() ? belowHome("/.local/share") : data;
}

// The absolute entries of $XDG_DATA_DIRS, or its default when it has none.
std::vector<std::string> dataDirs() {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs ? dirs : "";
    std::vector<std::string> folders;
    // For "/a/:b:/c" the starts are 0, 4 and 6, and the result is "/a" and "/c", as "b" is not
    // absolute. min turns a missing ':' into the end of the list, after which start passes the
    // size and the loop stops.
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string entry = list.substr(start, end - start);
        if (!entry.empty() && entry[0] == '/') folders.push_back(withoutTrailingSlash(entry));
        start = end + 1;
    }
    // Guarantees at least one entry, which SHGetSpecialFolderLocation relies on when it takes the
    // front.
    if (folders.empty()) folders = {"/usr/local/share", "/usr/share"};
    return folders;
}

// The value of a line XDG_DESKTOP_DIR="..." as xdg-user-dirs writes it: $HOME followed by a
// shell-escaped relative path, or an absolute path. Empty for any other line.
std::string desktopLineValue(const std::string& line, const std::string& home) {
    static const std::string prefix = "XDG_DESKTOP_DIR=\"";
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) return {};
    std::string value;
    std::size_t i = start + prefix.size();
    for (; i < line.size() && line[i] != '"'; ++i) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
    }
    // No closing quote was found, so the line is refused.
    if (i == line.size()) return {};
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
        return home.empty() ? std::string() : withoutTrailingSlash(home + value.substr(5));
    return !value.empty() && value[0] == '/' ? withoutTrailingSlash(value) : std::string();
}

std::string desktopFolder() {
    const std::string home = withoutTrailingSlash(absoluteVariable("HOME"));
    // The default stands unless the file names another folder; a missing file simply yields no
    // lines.
    std::string desktop = home.empty() ? home : home + "/Desktop";
    const std::string config = configHome();
    if (config.empty()) return desktop;
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    std::streamsize read = 0;
    // The last line that names the folder wins, as when the shell reads the file.
    while (read < userDirsLimit && std::getline(file, line)) {
        // Counts the newline getline removed. The limit is tested before each line, so no line is
        // begun once 65536 bytes are counted.
        read += static_cast<std::streamsize>(line.size()) + 1;
        // Lines without a usable value come back empty and leave the earlier choice in place.
        if (std::string value = desktopLineValue(line, home); !value.empty()) desktop = std::move(value);
    }
    return desktop;
}

} // namespace

std::vector<std::string> xdgDataFolders() {
    std::vector<std::string> folders = dataDirs();
    const std::string home = dataHome();
    if (!home.empty()) folders.insert(folders.begin(), home);
    return folders;
}

std::u16string desktopDirectory() {
    return wideName(desktopFolder());
}

HRESULT SHGetSpecialFolderLocation(HWND, int32_t folder, ITEMIDLIST** list) {
    if (!list) return E_POINTER;
    *list = nullptr;
    std::string path;
    switch (folder) {
    case CSIDL_DESKTOP:
        // The path stays empty, which gives the empty list that stands for the namespace root.
        break;
    case CSIDL_APPDATA:
        path = configHome();
        break;
    case CSIDL_LOCAL_APPDATA:
        path = dataHome();
        break;
    case CSIDL_COMMON_APPDATA:
        path = dataDirs().front();
        break;
    default:
        return E_INVALIDARG;
    }
    // An empty path is meant for the desktop but is a failure for the others. These are native
    // paths, so the backslash is kept as part of a name.
    if (folder != CSIDL_DESKTOP && path.empty()) return E_FAIL;
    *list = makeItemIdList(pathSegments(wideName(path), false));
    return *list ? S_OK : E_OUTOFMEMORY;
}

BOOL SHGetPathFromIDListW(const ITEMIDLIST* list, char16_t* path) {
    if (!path) return FALSE;
    // Cleared first so that each failure below leaves an empty string.
    path[0] = 0;
    std::vector<std::u16string> names;
    if (!itemNames(list, names)) return FALSE;
    const std::u16string text = names.empty() ? desktopDirectory() : pathBelow(u"", names);
    // The closing zero needs a unit, so the longest text that fits has MAX_PATH - 1.
    if (text.empty() || text.size() >= MAX_PATH) return FALSE;
    std::copy(text.begin(), text.end(), path);
    path[text.size()] = 0;
    return TRUE;
}

BOOL SHGetPathFromIDListA(const ITEMIDLIST* list, char* path) {
    if (!path) return FALSE;
    path[0] = 0;
    char16_t wide[MAX_PATH];
    if (!SHGetPathFromIDListW(list, wide)) return FALSE;
    // With -1 the input runs to its zero, which is converted too, so success gives a length above
    // 0. A path that fits in UTF-16 can still need too many bytes here.
    const int32_t length =
        WideCharToMultiByte(CP_ACP, 0, wide, -1, path, static_cast<int32_t>(MAX_PATH), nullptr, nullptr);
    if (length > 0) return TRUE;
    // Clears whatever a failed conversion may have written.
    path[0] = 0;
    return FALSE;
}

} // namespace host
