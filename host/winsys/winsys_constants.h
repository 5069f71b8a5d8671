#pragma once
// The values and texts the window system chooses for itself: how drivers are named and chosen,
// and what the SDL driver shows and waits for.
#include <cstdint>

namespace host {

// The environment variable that names the driver, as SDL's own names its video driver, and the
// names it takes.
constexpr const char* videoDriverVariable = "ZT_VIDEO_DRIVER";
constexpr const char* nullVideoDriverName = "null";
constexpr const char* sdlVideoDriverName = "sdl";
// SDL's video driver: X11's windows have global positions and can stay on top; Wayland desktops
// run them through XWayland.
constexpr const char* sdlVideoBackend = "x11";

// The library of the session's lock notices, hidden while the SDL driver runs.
constexpr const char16_t* sessionNotificationLibrary = u"wtsapi32";

// Why a driver did not start.
constexpr const char* unknownVideoDriverText = "unknown video driver";
constexpr const char* noDisplayText = "cannot open the display";

// The longest the SDL driver waits for an event before it looks again; a wake from another thread
// ends the wait at once, so this only bounds a wake that was lost.
constexpr int32_t sdlWaitTimeoutMs = 500;

// The texts of the message boxes' buttons.
struct MessageBoxButtonTexts {
    const char* ok;
    const char* cancel;
    const char* abort;
    const char* retry;
    const char* ignore;
    const char* yes;
    const char* no;
    const char* tryAgain;
    const char* continueText;
};
inline constexpr MessageBoxButtonTexts messageBoxButtonTexts{
    "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No", "Try Again", "Continue",
};

} // namespace host
