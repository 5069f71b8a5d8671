#pragma once
// The icon location of a file type, the way the shell finds it: the extension's class in the
// registry (the classes root, then the machine's classes), the class's default-icon key, and
// what is found there made a full location; found locations are kept for the run.
#include "foundation/core/types.h"
#include "host/winsys/registry.h"

namespace zt {

// Empty when the registry knows no icon for the extension (with its dot).
String fileTypeIconLocation(const String& extension);
// Below root under prefix: the extension's key names its class (itself when the key has no
// default value), whose default-icon key's default value is the answer; empty when a key is
// missing. The keys come from registryKeyFactory.
String readTypeIconLocation(host::HKEY root, const String& prefix, const String& extension);
// The path of a location: without its surrounding quotes, and a bare file name (no separator
// of either kind) placed in the system folder.
String normaliseIconLocation(const String& path);

} // namespace zt
