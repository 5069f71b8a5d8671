#pragma once
// The fixed texts the platform layer chooses: library and class names.

namespace zt {

struct PlatformTexts {
    const char16_t* dwmLibrary;
    const char16_t* clipboardListenerLibrary;
    const char16_t* sessionNotificationLibrary;
    const char16_t* hiddenWindowClass;
};

inline constexpr PlatformTexts platformTexts{
    u"dwmapi.dll",
    u"user32.dll",
    u"wtsapi32.dll",
    u"ZoetropeApplicationWindow",
};

} // namespace zt
