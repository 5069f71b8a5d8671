#include "host/winsys/ime.h"

#include "host/winsys/driver.h"
#include "host/winsys/windows.h"

namespace host {

namespace {

// A window's context is its handle with a tag beside it, so that no context is a window handle.
constexpr HIMC contextTag = HIMC(1) << 48;

HWND windowOf(HIMC context) {
    if ((context & contextTag) == 0) return 0;
    const HWND window = static_cast<HWND>(context & ~contextTag);
    return IsWindow(window) ? window : 0;
}

} // namespace

HIMC ImmGetContext(HWND window) {
    return IsWindow(window) ? static_cast<HIMC>(window) | contextTag : 0;
}

BOOL ImmReleaseContext(HWND window, HIMC context) {
    return window && windowOf(context) == window ? TRUE : FALSE;
}

BOOL ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form) {
    const HWND window = windowOf(context);
    if (!window || !form) return FALSE;
    if (form->dwStyle & (CFS_POINT | CFS_RECT)) driver().imeCompositionWindow(window, form->ptCurrentPos);
    return TRUE;
}

BOOL ImmSetCompositionFontW(HIMC context, const LOGFONTW* font) {
    const HWND window = windowOf(context);
    if (!window || !font) return FALSE;
    driver().imeCompositionFont(window, *font);
    return TRUE;
}

} // namespace host
