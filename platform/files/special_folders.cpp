/*
 * Finds special folders by asking the shell for an item-ID list and turning that into a path;
 * environment variables and fixed texts step in when the answer is empty. The module's start
 * obtains the shell allocator that the lookup depends on, and without it the callers go straight
 * to their fallbacks. The temporary folder is found from environment variables and the program
 * folder alone. The shell library's wide entry point is bound on first use under a lock, and the
 * module's stop unloads it.
 */
#include "platform/files/special_folders.h"

#include <algorithm>
#include <mutex>

#include "foundation/core/assert.h"
#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/text/utf16.h"
#include "host/winsys/libraries.h"
#include "platform/files/path_macros.h"
#include "platform/platform_texts.h"
#include "platform/shell/shell_interfaces.h"

namespace zt {

// Null until the module has started; specialFolderPath takes that as "the shell has no answer".
host::IMalloc* shellAllocator = nullptr;
host::IShellFolder* desktopFolder = nullptr;

namespace {

// The path buffers of the shell calls: MAX_PATH characters and a terminating zero.
constexpr std::size_t pathBufferLength = host::MAX_PATH + 1;
// The search for the end of the text stops here, one short of the buffer, so a text without a zero
// is cut at MAX_PATH characters instead of being read past the buffer.
constexpr std::size_t longestPath = host::MAX_PATH;

// The shell library and its wide entry point, bound on first use; the library is asked for
// again on the next use when it could not be loaded.
struct ShellPathBinding {
    // Guards the handle and the entry point together, so no thread sees one without the other.
    std::mutex lock;
    host::HMODULE shellPathLibrary = 0;
    host::SHGetPathFromIDListWProc shellPathFromIdListWide = nullptr;
};

ShellPathBinding& shellPath() {
    static ShellPathBinding binding;
    return binding;
}

host::SHGetPathFromIDListWProc wideEntry() {
    ShellPathBinding& b = shellPath();
    std::lock_guard guard(b.lock);
    // A library that loads but lacks the entry point is not asked again: the handle is set, the
    // pointer stays null, and pathOfIdList uses the ANSI call.
    if (!b.shellPathLibrary) {
        b.shellPathLibrary = host::LoadLibraryW(pathTexts.shellLibrary);
        if (b.shellPathLibrary)
            b.shellPathFromIdListWide = reinterpret_cast<host::SHGetPathFromIDListWProc>(
                host::GetProcAddress(b.shellPathLibrary, pathTexts.shellPathFromIdListWide));
    }
    return b.shellPathFromIdListWide;
}

String pathOfIdList(const host::ITEMIDLIST* list) {
    if (const host::SHGetPathFromIDListWProc wide = wideEntry()) {
        Char buffer[pathBufferLength] = {};
        if (!wide(list, buffer)) return {};
        return String(buffer, std::find(buffer, buffer + longestPath, u'\0'));
    }
    char buffer[pathBufferLength] = {};
    if (!host::SHGetPathFromIDListA(list, buffer)) return {};
    return fromAnsiString(AnsiString(buffer, std::find(buffer, buffer + longestPath, '\0')));
}

// Whether the module's start initialised COM, so that its stop undoes only that.
bool comInitialised = false;

String orVariable(String path, const Char* variable) {
    return path.empty() ? environmentVariableValue(variable) : path;
}

} // namespace

String specialFolderPath(int32_t folder) {
    // Checked before the lookup, because a list received without the allocator could not be freed.
    if (!shellAllocator) return {};
    host::ITEMIDLIST* list = nullptr;
    // Success with a null list counts as no answer too.
    if (host::FAILED(host::SHGetSpecialFolderLocation(0, folder, &list)) || !list) return {};
    String path = pathOfIdList(list);
    shellAllocator->Free(list);
    return path;
}

String windowsFolder(bool trailingBackslash) {
    String path = orVariable(specialFolderPath(host::CSIDL_WINDOWS), pathTexts.windowsFolderVariable);
    if (path.empty()) path = pathTexts.windowsFolderFallback;
    setTrailingBackslash(path, trailingBackslash);
    return path;
}

String applicationDataFolder(int32_t kind, bool trailingBackslash) {
    // The kind is the index here, so the order of the array must stay common, local, roaming.
    static constexpr int32_t folders[] = {host::CSIDL_COMMON_APPDATA, host::CSIDL_LOCAL_APPDATA, host::CSIDL_APPDATA};
    ZT_ASSERT(kind >= 0 && kind < static_cast<int32_t>(std::size(folders)), "application-data kind outside 0..2");
    // Local data has a variable of its own; common and roaming data share the other one.
    String path = orVariable(specialFolderPath(folders[kind]),
                             kind == 1 ? pathTexts.localDataVariable : pathTexts.sharedDataVariable);
    setTrailingBackslash(path, trailingBackslash);
    return path;
}

String temporaryFolder(bool trailingBackslash) {
    String path;
    const String home = environmentVariableValue(pathTexts.temporaryVariableC);
    // All three candidates are built before the first is tested. One whose variable is unset is
    // empty and is skipped.
    for (const String& candidate : {environmentVariableValue(pathTexts.temporaryVariableA),
                                    environmentVariableValue(pathTexts.temporaryVariableB),
                                    home.empty() ? home : joinPath(home, pathTexts.temporarySubFolder)}) {
        if (!candidate.empty() && directoryExists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) {
        path = joinPath(exeFolder, pathTexts.temporarySubFolder);
        // Only this fallback folder is created; the candidates above must exist already. If it
        // cannot be made, the program folder itself is the answer.
        if (!forceDirectories(path) || !directoryExists(path)) path = exeFolder;
    }
    setTrailingBackslash(path, trailingBackslash);
    return path;
}

void startSpecialFolderModule() {
    comInitialised = takeShellInterfaces(desktopFolder, shellAllocator);
}

// Path lookups must have ended by now, because the pointer that wideEntry hands out is called
// outside the lock.
void stopSpecialFolderModule() {
    releaseShellInterfaces(desktopFolder, shellAllocator, comInitialised);
    comInitialised = false;
    ShellPathBinding& b = shellPath();
    std::lock_guard guard(b.lock);
    if (b.shellPathLibrary) host::FreeLibrary(b.shellPathLibrary);
    // Clearing both under the lock lets a later lookup load the library again instead of calling
    // into the unloaded one.
    b.shellPathLibrary = 0;
    b.shellPathFromIdListWide = nullptr;
}

} // namespace zt
