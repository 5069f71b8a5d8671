#pragma once
// Choosing the driver beneath the window system by name, as SDL chooses its video drivers: the
// environment variable ZT_VIDEO_DRIVER names it ("null" or "sdl"); without it the caller's choice
// holds (the program shows windows through SDL, test programs keep the null driver).
#include <string>

namespace host {

// Installs the named driver on the calling thread, which becomes the driver's thread. False with
// the reason (an unknown name, or a display that cannot be opened) when it cannot start; the
// driver in use then stays. With the SDL driver the session-notification library ("wtsapi32") is
// hidden, since SDL tells of no session lock; the null driver shows it again.
bool startVideoDriver(const char* fallbackName, std::string& error);

} // namespace host
