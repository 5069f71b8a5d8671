/*
 * Hands a message box to the driver, replacing a null text or caption with an empty string.
 */
#include "host/winsys/windows.h"

#include "host/winsys/driver.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

int32_t MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT flags) {
    return driver().messageBox(owner, text ? text : u"", caption ? caption : u"", flags);
}

} // namespace host
