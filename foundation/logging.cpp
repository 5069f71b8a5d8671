/*
 * Forwards text through a replaceable hook; text logged while it is null is dropped.
 */
#include "foundation/logging.h"

namespace zt {

LogTextHook logTextHook = nullptr;

void logText(const String& text) {
    if (logTextHook) logTextHook(text);
}

} // namespace zt
