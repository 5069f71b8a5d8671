#pragma once
// The fixed texts and open values the platform layer chooses: library, class and device names,
// the version and locale defaults, the empty rectangle.
#include "drawing/geometry/rectangles.h"
#include "foundation/containers/byte_set.h"

namespace zt {

struct PlatformTexts {
    const char16_t* dwmLibrary;
    const char16_t* clipboardListenerLibrary;
    const char16_t* sessionNotificationLibrary;
    const char16_t* hiddenWindowClass;
    // The library the monitor calls are looked up in.
    const char16_t* monitorLibrary;
    // The service-pack text of the second edition of release 4.10, which sets it apart.
    const char* secondEditionServicePack;
    // The display driver: the device name of the emulated monitor and the driver the colour
    // depth is asked of.
    const char* displayDriverName;
};

inline constexpr PlatformTexts platformTexts{
    u"dwmapi.dll", u"user32.dll", u"wtsapi32.dll", u"ZoetropeApplicationWindow", u"user32.dll", " A ", "DISPLAY",
};

// What failed rectangle queries answer; callers only test it for emptiness.
inline constexpr Rect emptyRect{0, 0, 0, 0};

// The lead bytes locale settings start from, before the code page's are added.
inline constexpr ByteSet initialLeadBytes{};

} // namespace zt
