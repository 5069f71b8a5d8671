#pragma once
// What each shell-facing module holds for the whole run: COM on the main thread, the desktop
// folder and the shell's allocator.
#include "host/shell/shell_folder.h"

namespace zt {

// Returns whether COM was initialised here, which the release then undoes.
bool takeShellInterfaces(host::IShellFolder*& desktop, host::IMalloc*& allocator);
void releaseShellInterfaces(host::IShellFolder*& desktop, host::IMalloc*& allocator, bool comInitialised);

} // namespace zt
