#pragma once
// The fixed texts and open values the platform layer chooses: library, class and device names,
// the version and locale defaults, the empty rectangle, the clipboard's log lines, and the open
// values of the registry, path and shell modules, the key names and the input texts, and the
// native windows' open values, and the file dialogs' option tables and texts.
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/geometry/rectangles.h"
#include "foundation/containers/byte_set.h"
#include "host/winsys/types.h"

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
    // The class of the hidden windows that services keep to receive messages or to give a device
    // its focus window.
    const char16_t* hiddenToolWindowClass;
};

inline constexpr PlatformTexts platformTexts{
    u"dwmapi.dll", u"user32.dll", u"wtsapi32.dll", u"ZoetropeApplicationWindow",
    u"user32.dll", " A ",         "DISPLAY",       u"ZoetropeToolWindow",
};

// The clipboard's log lines: a memory block for data to store that could not be allocated or
// locked, and a block of the clipboard's that could not be locked.
struct ClipboardTexts {
    const char16_t* logNoBlock;
    const char16_t* logBlockNotLocked;
};

inline constexpr ClipboardTexts clipboardTexts{
    u"Clipboard: no memory block for the data",
    u"Clipboard: data block could not be locked",
};

// The signal a native window re-emits each window event as, by event kind (0 to 13): the kind
// plus one, so that none meets the destroying signal (0) or the input and bounds-constraint
// signals (20 to 23).
inline constexpr int32_t windowEventSignals[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// The frame colour a window backend reports while no accent colour has been set: the light
// button-face grey of the system's default scheme.
inline constexpr Color defaultFrameColour = makeColor(240, 240, 240, 255);

// The show command of each show index of a hosted window: hidden or shown.
inline constexpr int32_t hostedWindowShowCommands[] = {host::SW_HIDE, host::SW_SHOW};

// The Win32 window backend's open values: its window class, the program icon's resource name,
// the name the system registers the taskbar-button-created message under, the scale of the
// taskbar progress (its total is 0x7FFFFFFF), the dark-mode window attribute of the builds
// before 19041, and the insertion places of not topmost and topmost.
struct Win32WindowTexts {
    const char16_t* windowClass;
    const char16_t* iconResource;
    const char16_t* taskbarButtonCreated;
    double progressScale;
    uint32_t earlierDarkModeAttribute;
    host::HWND topmostPlaces[2];
};

inline constexpr Win32WindowTexts win32WindowTexts{
    u"ZoetropeWindow", u"MAINICON", u"TaskbarButtonCreated",
    2147483647.0,      19,          {host::HWND_NOTOPMOST, host::HWND_TOPMOST},
};

// The style bits the backend owns, which WM_STYLECHANGING puts back from the window's state: all
// that windowStyleForKind computes. WS_EX_LAYERED and WS_EX_TRANSPARENT are not among them, so
// that a layered image keeps them.
inline constexpr uint32_t backendStyleMask = host::WS_POPUP | host::WS_CAPTION | host::WS_THICKFRAME |
                                             host::WS_CLIPCHILDREN | host::WS_CLIPSIBLINGS | host::WS_BORDER |
                                             host::WS_VISIBLE | host::WS_MINIMIZE | host::WS_MAXIMIZE |
                                             host::WS_SYSMENU | host::WS_MINIMIZEBOX | host::WS_MAXIMIZEBOX;
inline constexpr uint32_t backendExStyleMask = host::WS_EX_WINDOWEDGE | host::WS_EX_TOOLWINDOW |
                                               host::WS_EX_CONTROLPARENT | host::WS_EX_TOPMOST |
                                               host::WS_EX_CONTEXTHELP;

// The frame line of a backend window with the dark title bar.
inline constexpr Color darkFrameLineColour = makeColor(19, 19, 19, 255);

// How far the window canvas widens what a paint cycle damaged before it brings it onto the
// window, in pixels: anti-aliased edges reach past the damage they report.
inline constexpr int32_t windowCanvasDamageMargin = 2;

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

// A key's name for shortcut texts: an identifier whose words are joined by underscores (shown
// as one word with each initial kept), and an optional shorter alternative shown as it stands.
struct KeyNameText {
    uint8_t code;
    const char16_t* name;
    const char16_t* alternative;
};

// By virtual-key code; a code listed twice keeps the later name, and both stay findable.
inline constexpr KeyNameText keyNameTexts[] = {
    {3, u"BREAK", nullptr},
    {8, u"BACKSPACE", u"BkSp"},
    {9, u"TAB", nullptr},
    {12, u"CLEAR", nullptr},
    {13, u"ENTER", nullptr},
    {16, u"SHIFT", nullptr},
    {17, u"CONTROL", u"Ctrl"},
    {18, u"ALTERNATE", u"Alt"},
    {19, u"PAUSE", nullptr},
    {20, u"CAPS_LOCK", u"Caps"},
    {21, u"KANA", nullptr},
    {21, u"HANGUL", nullptr},
    {23, u"JUNJA", nullptr},
    {24, u"FINAL", nullptr},
    {25, u"HANJA", nullptr},
    {25, u"KANJI", nullptr},
    {27, u"ESCAPE", u"Esc"},
    {28, u"CONVERT", nullptr},
    {29, u"NON_CONVERT", nullptr},
    {30, u"ACCEPT", nullptr},
    {31, u"MODE_CHANGE", nullptr},
    {32, u"SPACE", nullptr},
    {33, u"PAGE_UP", u"PgUp"},
    {34, u"PAGE_DOWN", u"PgDn"},
    {35, u"END", nullptr},
    {36, u"HOME", nullptr},
    {37, u"LEFT", nullptr},
    {38, u"UP", nullptr},
    {39, u"RIGHT", nullptr},
    {40, u"DOWN", nullptr},
    {41, u"SELECT", nullptr},
    {42, u"PRINT", nullptr},
    {43, u"EXECUTE", nullptr},
    {44, u"PRINT_SCREEN", u"PrtSc"},
    {45, u"INSERT", u"Ins"},
    {46, u"DELETE", u"Del"},
    {47, u"HELP", nullptr},
    {91, u"LEFT_WINDOWS", nullptr},
    {92, u"RIGHT_WINDOWS", nullptr},
    {93, u"APPLICATIONS", u"Apps"},
    {96, u"NUMPAD_0", u"Num0"},
    {97, u"NUMPAD_1", u"Num1"},
    {98, u"NUMPAD_2", u"Num2"},
    {99, u"NUMPAD_3", u"Num3"},
    {100, u"NUMPAD_4", u"Num4"},
    {101, u"NUMPAD_5", u"Num5"},
    {102, u"NUMPAD_6", u"Num6"},
    {103, u"NUMPAD_7", u"Num7"},
    {104, u"NUMPAD_8", u"Num8"},
    {105, u"NUMPAD_9", u"Num9"},
    {106, u"MULTIPLY", u"Num*"},
    {107, u"ADD", nullptr},
    {108, u"SEPARATOR", nullptr},
    {109, u"SUBTRACT", u"Num-"},
    {110, u"DECIMAL", nullptr},
    {111, u"DIVIDE", u"Num/"},
    {144, u"NUM_LOCK", u"NumLk"},
    {145, u"SCROLL_LOCK", u"ScrLk"},
    {186, u"SEMICOLON", nullptr},
    {187, u"EQUALS", nullptr},
    {188, u"COMMA", nullptr},
    {189, u"MINUS", nullptr},
    {190, u"PERIOD", nullptr},
    {191, u"SLASH", u"/"},
    {192, u"GRAVE", nullptr},
    {219, u"LEFT_BRACKET", nullptr},
    {220, u"BACKSLASH", nullptr},
    {221, u"RIGHT_BRACKET", nullptr},
    {222, u"APOSTROPHE", nullptr},
};

struct InputTexts {
    // F1 to F24.
    const char16_t* functionKeyPrefix;
    // Keys without a name: the prefix and the code in two hexadecimal digits.
    const char16_t* unnamedKeyPrefix;
    // Shortcut texts: the Windows-key and Shift prefixes and what joins the parts.
    const char16_t* windowsKeyPrefix;
    const char16_t* shiftPrefix;
    const char16_t* comboSeparator;
    // The message older mouse drivers send wheel turns as.
    const char16_t* wheelMessageName;
    // What an Alt code of 1 to 32 types: code page 437's glyphs of the control codes, then the
    // space (entry 0 is never typed).
    const char16_t* controlCodeGlyphs;
};

inline constexpr InputTexts inputTexts{
    u"F",
    u"Key",
    u"Win",
    u"Shift",
    u"+",
    u"MSWHEEL_ROLLMSG",
    u"\u0000\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C\u25BA"
    u"\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC ",
};

// Shell icon locations. The fixed locations name groups of the shipped icon library by id
// (data/icons/icons.txt): the default application, document and folder, the drive kinds, the
// network share, and the standard kinds 1 to 4 of message boxes (error, question, warning,
// information).
struct ShippedIconIds {
    int32_t application;
    int32_t document;
    int32_t folder;
    int32_t unknownDrive;
    int32_t systemDrive;
    int32_t fixedDrive;
    int32_t ramDisk;
    int32_t networkDrive;
    int32_t cdromDrive;
    int32_t removableDrive;
    int32_t networkShare;
    int32_t standardKinds[4];
};

inline constexpr ShippedIconIds shippedIconIds{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, {12, 13, 14, 15}};

// The shipped icon of each generic icon of the shared MIME database; other generic icons get
// none, which shows the default document.
struct GenericIconId {
    const char* name;
    int32_t id;
};

inline constexpr GenericIconId genericIconIds[] = {
    {"application-x-executable", 1},
    {"x-office-document", 2},
    {"folder", 3},
    {"text-x-generic", 16},
    {"text-x-generic-template", 16},
    {"text-x-script", 16},
    {"text-html", 16},
    {"image-x-generic", 17},
    {"audio-x-generic", 18},
    {"video-x-generic", 19},
    {"package-x-generic", 20},
    {"font-x-generic", 21},
    {"x-office-spreadsheet", 22},
    {"x-office-presentation", 23},
};

// Where icon locations are looked up: the registry's class keys (the classes root needs no
// prefix, the machine's classes lie under its own), the default-icon sub-key of a type or class,
// the class-id branch; the system folder bare library names are found in; extensions as Windows
// names them (executables and libraries, whose icons are their own, read through the PE reader);
// and the folder settings file that folders copied from Windows carry, with the attributes that
// mark a folder as customised (read-only or system).
struct ShellIconTexts {
    const char16_t* rootClassesPrefix;
    const char16_t* machineClassesPrefix;
    const char16_t* machineClassesKey;
    const char16_t* defaultIconSuffix;
    const char16_t* classIdPrefix;
    const char16_t* systemFolderPrefix;
    const char16_t* executableExtensions[2];
    // A library without a comma that has no default group shows its first icon.
    const char16_t* libraryExtension;
    const char16_t* firstIconSuffix;
    const char16_t* folderSettingsFile;
    const char16_t* folderSettingsSection;
    const char16_t* iconLocationKey;
    const char16_t* iconFileKey;
    const char16_t* iconIndexKey;
    const char16_t* classIdKey;
    const char16_t* displayNameKey;
    // A display name "@module,-id" is the module's string id.
    char16_t stringResourceMark;
    uint16_t customFolderAttributes;
};

inline constexpr ShellIconTexts shellIconTexts{
    u"",
    u"Software\\Classes\\",
    u"Software\\Classes",
    u"\\DefaultIcon",
    u"CLSID\\",
    u"%WINDIR%/",
    {u".exe", u".scr"},
    u".dll",
    u",0",
    u"desktop.ini",
    u".ShellClassInfo",
    u"IconResource",
    u"IconFile",
    u"IconIndex",
    u"CLSID",
    u"LocalizedResourceName",
    u'@',
    0x1 | 0x4,
};

// The file dialogs' option bits: entry n translates bit n of FileDialog::options into the legacy
// dialog's flags (OFN_) and the COM dialog's options (FOS_); 0 means nothing on that side.
struct FileDialogOptionBit {
    uint32_t legacy;
    uint32_t com;
};

struct FileDialogOptionTables {
    FileDialogOptionBit bits[21];
    // Added to the COM options: [0] files, [1] folders (FOS_PICKFOLDERS).
    uint32_t extraCom[2];
    // FOS_FORCEPREVIEWPANEON.
    uint32_t previewPane;
    // OFN_EXPLORER | OFN_NOREADONLYRETURN | OFN_ENABLEHOOK, and OFN_ENABLETEMPLATE for the preview.
    uint32_t legacyAlways;
    uint32_t legacyTemplate;
};

inline constexpr FileDialogOptionTables fileDialogOptionTables{
    {
        {0x1, 0},                         // 0 the read-only box starts checked
        {0x2, 0x2},                       // 1 ask before overwriting a file
        {0x4, 0},                         // 2 the read-only box is hidden
        {0x1000 | 0x800, 0x1000 | 0x800}, // 3 the chosen files must exist
        {0x800, 0x800},                   // 4 the chosen file's folder must exist
        {0x100, 0x100},                   // 5 names are not validated
        {0x200, 0x200},                   // 6 several files may be chosen
        {0x8, 0x8},                       // 7 the current folder is not changed
        {0x2000, 0x2000},                 // 8 ask before creating a file
        {0x4000, 0x4000},                 // 9 shared files are accepted
        {0x8000, 0x8000},                 // 10 no read-only file is returned
        {0x10000, 0x10000},               // 11 no test file is made
        {0x20000, 0},                     // 12 no network button
        {0x100000, 0x100000},             // 13 links are not followed
        {0x2000000, 0x2000000},           // 14 not added to the recent documents
        {0x10000000, 0x10000000},         // 15 hidden files are shown
        {0x400000, 0},                    // 16 the include notification is sent
        {0, 0x4},                         // 17 only the file types offered
        {0x800000, 0x40},                 // 18 a resizable dialog of file-system items only
        {0, 0x40000 | 0x20000},           // 19 no places are offered
        {0x400, 0},                       // 20 an extension other than the default is noticed
    },
    {0, 0x20},
    0x40000000,
    0x80000 | 0x8000 | 0x20,
    0x40,
};

struct FileDialogTexts {
    // The library the shell-item call is looked up in.
    const char16_t* shellLibrary;
    const char* createItemEntry;
    // The preview's size label: prefix, width, separator, height, suffix.
    const char16_t* sizePrefix;
    const char16_t* sizeSeparator;
    const char16_t* sizeSuffix;
    // The preview template: the width and height the dialog grows by.
    int16_t previewTemplateWidth;
    int16_t previewTemplateHeight;
};

inline constexpr FileDialogTexts fileDialogTexts{
    u"shell32", "SHCreateItemFromParsingName", u"", u" x ", u" pixels", 172, 300,
};

} // namespace zt
