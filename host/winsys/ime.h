#pragma once
// The input method's calls: each window has an input context, through which the program tells
// the input method where the composition window goes and which font it shows; the driver is
// told both.
#include <cstdint>

#include "host/winsys/logical_font.h"
#include "host/winsys/types.h"

namespace host {

using HIMC = uintptr_t;

// Composition window styles.
constexpr DWORD CFS_DEFAULT = 0x0000;
constexpr DWORD CFS_RECT = 0x0001;
constexpr DWORD CFS_POINT = 0x0002;

struct COMPOSITIONFORM {
    DWORD dwStyle;
    POINT ptCurrentPos; // client coordinates
    RECT rcArea;
};

// The window's context, the same on every call; 0 for a window that does not exist.
HIMC ImmGetContext(HWND window);
// FALSE when the context is not the window's.
BOOL ImmReleaseContext(HWND window, HIMC context);
// CFS_POINT and CFS_RECT place the window at ptCurrentPos; CFS_DEFAULT leaves it to the input
// method. FALSE for a context of no window or a null form.
BOOL ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form);
BOOL ImmSetCompositionFontW(HIMC context, const LOGFONTW* font);

} // namespace host
