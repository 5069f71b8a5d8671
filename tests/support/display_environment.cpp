#include "tests/support/display_environment.h"

#include <chrono>
#include <string>
#include <thread>

#include "host/winsys/video_drivers.h"

// Last: Xlib's macros would rename words of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zt::test {

namespace {

// Whether a window manager has announced itself on the root window.
bool windowManagerRuns() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data) XFree(data);
    XCloseDisplay(display);
    return found;
}

// Whether the display takes connections (a server starting under load may still be loading).
bool displayOpens() {
    Display* display = XOpenDisplay(nullptr);
    if (display) XCloseDisplay(display);
    return display != nullptr;
}

// Waits for done, for at most half a minute: a loaded machine starts servers slowly.
template <typename Done> void waitFor(Done done) {
    for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

void DisplayEnvironment::SetUp() {
    // Windows made before the window manager manages the screen would keep no frame.
    if (server_.startUnlessDisplaySet()) {
        waitFor(displayOpens);
        if (server_.startWindowManager()) waitFor(windowManagerRuns);
    }
    if (!sdlDriver_) return;
    std::string error;
    ASSERT_TRUE(host::startVideoDriver("sdl", error)) << error;
}

// The SDL windows go while the server is still there to take the requests.
void DisplayEnvironment::TearDown() {
    if (sdlDriver_) {
        std::string error;
        host::startVideoDriver("null", error);
    }
    server_.stop();
}

} // namespace zt::test
