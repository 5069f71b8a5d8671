#pragma once
// The process-wide log sink.
#include "foundation/types.h"

namespace zt {

// For code that logs without depending on the logger: the logging module points it at the
// current logger; null before that.
using LogTextHook = void (*)(const String& text);
extern LogTextHook logTextHook;

// Passes the text to logTextHook when one is set.
void logText(const String& text);

} // namespace zt
