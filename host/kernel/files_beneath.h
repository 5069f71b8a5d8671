#pragma once
// Opening a file by a name relative to a folder without ever leaving that folder: the name can
// neither climb out of it nor be led out by a symbolic link. Where the system resolves a name
// beneath a folder itself (openat2 with RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS), links are
// followed while they stay inside; elsewhere the name is walked one component at a time with
// O_NOFOLLOW, which refuses every link.
#include <cstdint>

#include "host/kernel/files.h"

namespace host {

// Opens name ('/' separates; "." and empty components are passed over) below folder, with access
// GENERIC_READ (any other access is ERROR_INVALID_PARAMETER) and CreateFileW's share modes; the
// handle is one of CreateFileW's. Only plain files open. On failure INVALID_HANDLE_VALUE with:
// ERROR_INVALID_NAME for an absolute name or one with a ".." component; ERROR_STOPPED_ON_SYMLINK
// when a link leads outside the folder (in the component walk: any link); ERROR_FILE_NOT_FOUND
// when the file or a folder on its way is missing; ERROR_PATH_NOT_FOUND when a step on the way is
// not a folder, the folder itself is missing or the name is empty; ERROR_ACCESS_DENIED for a
// folder, a device or a pipe; otherwise the system's error.
HANDLE OpenFileBeneathW(const char16_t* folder, const char16_t* name, uint32_t access, uint32_t share);

// For tests: while hidden, every open takes the component walk, as on a system without openat2.
void setBeneathResolutionHidden(bool hidden);

} // namespace host
