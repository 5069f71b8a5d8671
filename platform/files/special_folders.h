#pragma once
// Special folders: the shell's folders by id, and the folders behind the path macros with
// their fallbacks (an environment variable, then a fixed text) for when the shell has none.
// The module holds the shell's allocator, which frees the item-ID lists the lookup receives,
// and the desktop folder, for the whole run.
#include <cstdint>

#include "foundation/core/types.h"
#include "host/shell/special_folders.h"

namespace zt {

extern host::IMalloc* shellAllocator;
extern host::IShellFolder* desktopFolder;

// The path of a shell special folder (host::CSIDL_...); empty when the shell has none.
String specialFolderPath(int32_t folder);
// The values behind the macros, with one trailing separator or none as asked.
String windowsFolder(bool trailingBackslash);
// Kind 0 common, 1 local, 2 roaming application data.
String applicationDataFolder(int32_t kind, bool trailingBackslash);
// The first existing of $TMPDIR, $TMP, $HOME/.cache, then the program folder's sub-folder
// (created), else the program folder.
String temporaryFolder(bool trailingBackslash);

void startSpecialFolderModule();
void stopSpecialFolderModule();

} // namespace zt
