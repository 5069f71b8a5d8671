/*
 * Reads both resolutions from a screen context that is borrowed and given back within the call.
 */
#include "drawing/text/screen_dpi.h"

#include "host/gdi/gdi.h"

namespace zt {

Dpi screenDpi() {
    const host::HDC dc = host::GetDC(0);
    const Dpi dpi{host::GetDeviceCaps(dc, host::LOGPIXELSX), host::GetDeviceCaps(dc, host::LOGPIXELSY)};
    host::ReleaseDC(0, dc);
    return dpi;
}

} // namespace zt
