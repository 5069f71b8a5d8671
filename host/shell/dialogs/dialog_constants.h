#pragma once
// The values and texts the shell's dialogs choose: the dialog tools and what is said without
// them, the layout of the legacy dialog's window, and the class names of its windows.
#include <cstddef>
#include <cstdint>

#include "host/winsys/types.h"

namespace host {

struct DialogToolTexts {
    // Looked for on PATH in this order.
    const char* zenity;
    const char* kdialog;
    const char16_t* missingText;
    const char16_t* missingCaption;
    const char16_t* missingLogLine;
    // Patterns of a file type that names none: every file.
    const char* anyFile;
};

inline constexpr DialogToolTexts dialogToolTexts{
    "zenity",
    "kdialog",
    u"No file dialog program was found. Install the \"zenity\" or the \"kdialog\" package to choose files.",
    u"Files",
    u"File dialogs: neither zenity nor kdialog was found on PATH (packages \"zenity\", \"kdialog\")",
    "*",
};

struct DialogToolLimits {
    // More output than this is no answer of a dialog: the tool is stopped and the dialog fails.
    std::size_t maxOutputBytes;
    // How long one wait for the tool's output lasts before the messages are pumped again.
    int32_t pollMs;
};

inline constexpr DialogToolLimits dialogToolLimits{1 << 20, 10};

// The legacy dialog's window: the standard area, which holds the file list (control 1119) at a
// fixed place, and a child template's area to its right.
struct LegacyDialogLayout {
    int32_t standardWidth;
    int32_t standardHeight;
    RECT fileList;
    int32_t x;
    int32_t y;
};

inline constexpr LegacyDialogLayout legacyDialogLayout{440, 320, {8, 40, 432, 272}, 120, 80};

struct DialogClassNames {
    // The system's dialog class, for the dialog and for the hook's child dialog.
    const char16_t* dialog;
    const char16_t* fileList;
    const char16_t* folderBrowser;
    const char16_t* staticControl;
};

inline constexpr DialogClassNames dialogClassNames{u"#32770", u"SysListView32", u"SHBrowseForFolder", u"Static"};

} // namespace host
