#pragma once
// The fixed texts and open values the platform layer chooses: library, class and device names,
// the version and locale defaults, the empty rectangle, and the open values of the registry, path
// and shell modules.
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

// Registry keys: the registry library and its extended save entry point; the current user's
// keys as a settings text (in the roaming application-data folder), a damaged one kept aside
// under the suffix when the next change is saved; the log lines; the value-type tags of the
// text ("tag:name=data"), with "hex(type)" for the rest.
struct RegistryTexts {
    const char16_t* library;
    const char* saveKeyEx;
    const char16_t* userStoreFolder;
    const char16_t* userStoreFile;
    const char16_t* brokenSuffix;
    const char16_t* logBrokenStore;
    const char16_t* logStoreNotWritten;
    const char16_t* stringTag;
    const char16_t* expandStringTag;
    const char16_t* multiStringTag;
    const char16_t* dwordTag;
    const char16_t* qwordTag;
    const char16_t* binaryTag;
    const char16_t* hexTagOpen;
    const char16_t* hexTagClose;
};

inline constexpr RegistryTexts registryTexts{
    u"advapi32.dll",
    "RegSaveKeyExW",
    u"zoetrope",
    u"registry.ini",
    u".broken",
    u"Registry file damaged, starting with empty settings: ",
    u"Registry file not written: ",
    u"sz",
    u"expand_sz",
    u"multi_sz",
    u"dword",
    u"qword",
    u"binary",
    u"hex(",
    u")",
};

// Path macros (names with their percent signs, compared ignoring case), the fixed value, the
// environment variables the folder lookups fall back on, the Windows-folder fallback (the
// program's data folder), the temporary folder's variables and sub-folder, and the shell
// library with its entry point for the path of an item-ID list.
struct PathTexts {
    const char16_t* temporaryFolderMacro;
    const char16_t* fixedValueMacro;
    const char16_t* programNameMacro;
    const char16_t* programFolderMacro;
    const char16_t* programPathMacro;
    const char16_t* roamingDataMacro;
    const char16_t* localDataMacro;
    const char16_t* commonDataMacro;
    const char16_t* windowsFolderMacro;
    const char16_t* fixedValue;
    const char16_t* localDataVariable;
    const char16_t* sharedDataVariable;
    const char16_t* windowsFolderVariable;
    const char16_t* windowsFolderFallback;
    const char16_t* temporaryVariableA;
    const char16_t* temporaryVariableB;
    const char16_t* temporaryVariableC;
    const char16_t* temporarySubFolder;
    const char16_t* shellLibrary;
    const char* shellPathFromIdListWide;
};

inline constexpr PathTexts pathTexts{
    u"%TEMP%",         u"%PLATFORM%",          u"%EXENAME%", u"%EXEDIR%", u"%EXEPATH%",    u"%APPDATA%",
    u"%LOCALAPPDATA%", u"%COMMONAPPDATA%",     u"%WINDIR%",  u"linux64",  u"LOCALAPPDATA", u"APPDATA",
    u"WINDIR",         u"/usr/share/zoetrope", u"TMPDIR",    u"TMP",      u"HOME",         u".cache",
    u"shell32.dll",    "SHGetPathFromIDListW",
};

} // namespace zt
