#pragma once
// Drive icons by the drive's kind; the drive of the system folder has one of its own.
#include "foundation/core/types.h"

namespace zt {

// A share root (\\server\share) gives the network share's icon; any other root its drive kind's.
String driveIconLocation(const String& root);
// The first character of the system folder's path (C when the system does not say), computed once.
Char systemDriveLetter();

} // namespace zt
