#pragma once
// Optional system libraries: a table of the libraries this layer builds in, loaded and looked
// up by name as the program would load them from the system. A test can hide a library or one
// entry point, so the program's path for a system without it is reachable.
#include <string>

#include "host/winsys/types.h"

namespace host {

using FARPROC = void (*)();

// The program's own module for null, a loaded built-in library's handle for its name. user32,
// the window system itself, counts as loaded from the start and is never unloaded; a hidden
// library is not found.
HMODULE GetModuleHandleW(const char16_t* name);
HMODULE LoadLibraryW(const char16_t* name);
// Frees modules loaded as data too (module_resources.h).
BOOL FreeLibrary(HMODULE library);
FARPROC GetProcAddress(HMODULE library, const char* name);

// Names compare without case; ".dll" may be left off.
void setLibraryHidden(const char16_t* name, bool hidden);
void setProcedureHidden(const char16_t* library, const char* name, bool hidden);
// Shows every library and entry point again.
void showAllLibraries();
// How often a library was loaded and not yet freed.
int32_t libraryLoadCount(const char16_t* name);

} // namespace host
