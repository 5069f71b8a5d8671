#pragma once
// File times (100 ns steps since 1601, UTC) to local time and to calendar fields, in the shape
// of the Win32 calls.
#include "host/kernel/file_system.h"
#include "host/kernel/time.h"

namespace host {

// Shifts a UTC file time by the local zone's offset at that instant (summer time included),
// which is what the system's own tools show for a file.
bool FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
// Calendar fields of a file time; false for times past the signed 64-bit range.
bool FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);

} // namespace host
