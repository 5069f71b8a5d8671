#pragma once
// The program's single-instance mutex: an exclusive flock on a file in the user's runtime folder
// ($XDG_RUNTIME_DIR, which must be the user's own and closed to others; never a shared folder
// such as /tmp). The kernel gives the lock up when the holder ends, as Windows abandons a mutex.
#include <string>

#include "host/kernel/files.h"

namespace host {

enum class InstanceLockState { held, heldElsewhere, failed };

// Opens or creates the lock file and takes the lock when it is free; 0 when there is no usable
// runtime folder or the file cannot be opened. name must be a plain file name.
HANDLE OpenInstanceLock(const std::string& name);
// Takes the lock without waiting; held when this process has it (also when it had it already).
InstanceLockState TryInstanceLock(HANDLE lock);
void CloseInstanceLock(HANDLE lock);

} // namespace host
