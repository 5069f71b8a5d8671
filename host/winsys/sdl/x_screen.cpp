#include "host/winsys/sdl/x_screen.h"

#include <cmath>

// Last: Xlib's macros would rename words of the headers above.
#include <X11/Xlib.h>

namespace host::sdl {

int32_t xScreenDpi() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    const int screen = DefaultScreen(display);
    const int pixels = DisplayWidth(display, screen), millimetres = DisplayWidthMM(display, screen);
    XCloseDisplay(display);
    if (pixels <= 0 || millimetres <= 0) return 0;
    return static_cast<int32_t>(std::lround(pixels * 25.4 / millimetres));
}

} // namespace host::sdl
