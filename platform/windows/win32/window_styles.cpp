/*
 * Translates window types, state and option bits into Win32 style words and back, and works out a
 * default position, without keeping any state between calls. Building styles starts from a frame
 * chosen by type and then only adds bits. The option filter is a separate step: the style builder
 * does not apply it. Placement numbers use the same two bits in both directions, so a state read
 * from a window can be passed on to build styles.
 */
#include "platform/windows/win32/window_styles.h"

#include <string>

#include "foundation/core/assert.h"
#include "host/winsys/system_metrics.h"
#include "host/winsys/windows.h"
#include "platform/windows/window_event.h"

namespace zt {

using namespace host;

namespace {

// The clip bits keep the window's own painting off its children and overlapping siblings.
constexpr uint32_t framedStyle = WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN | WS_CLIPSIBLINGS; // 0x06C40000

WindowStyles baseStyles(int32_t type) {
    switch (type) {
    case 0:
        return {WS_POPUP, 0};
    case 1:
        return {framedStyle, WS_EX_WINDOWEDGE};
    case 2:
    case 3:
        return {framedStyle, WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW};
    case 4:
        return {WS_POPUP | WS_BORDER, WS_EX_WINDOWEDGE};
    case 5:
    case 6:
        return {WS_CAPTION, WS_EX_WINDOWEDGE};
    default:
        ZT_FAIL("unknown window type " + std::to_string(type));
    }
}

} // namespace

WindowStyles windowStyleForKind(int32_t placementState, int32_t type, int32_t options, bool visible, bool topmost) {
    WindowStyles s = baseStyles(type);
    s.exStyle |= WS_EX_CONTROLPARENT;
    if (topmost) s.exStyle |= WS_EX_TOPMOST;
    if (visible) s.style |= WS_VISIBLE;
    if (placementState & 1) s.style |= WS_MINIMIZE;
    if (placementState & 2) s.style |= WS_MAXIMIZE;
    // Windows shows the two boxes only beside a system menu, so they are added only with it:
    // options 7 gives menu and both boxes, options 6 gives none of the three.
    if (options & optionSystemMenu) {
        s.style |= WS_SYSMENU;
        if (options & optionMinimiseBox) s.style |= WS_MINIMIZEBOX;
        if (options & optionMaximiseBox) s.style |= WS_MAXIMIZEBOX;
    }
    if (options & optionContextHelp) s.exStyle |= WS_EX_CONTEXTHELP;
    return s;
}

// With all four bits set (15), type 5 keeps 11 and type 6 keeps 9.
int32_t windowOptionsForType(int32_t type, int32_t options) {
    switch (type) {
    case 1:
    case 2:
    case 3:
        return options;
    case 5:
        return options & ~optionMaximiseBox;
    case 6:
        return options & ~(optionMinimiseBox | optionMaximiseBox);
    default:
        return 0;
    }
}

Rect defaultWindowRect() {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int64_t workWidth = area.right - area.left, workHeight = area.bottom - area.top;
    // Multiplying before dividing loses less to truncation. A 1920 by 1040 area at the origin,
    // frame 4 and caption 23, gives width 1916 * 3 / 4 = 1437, height 1059 * 3 / 4 = 794, left 241
    // and top 123.
    const auto width = static_cast<int32_t>((workWidth - GetSystemMetrics(SM_CXFRAME)) * 3 / 4);
    const auto height =
        static_cast<int32_t>((workHeight - GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION)) * 3 / 4);
    const auto left = static_cast<int32_t>(area.left + (workWidth - width) / 2);
    const auto top = static_cast<int32_t>(area.top + (workHeight - height) / 2);
    return {left, top, left + width, top + height};
}

int32_t placementStateOf(HWND window) {
    WINDOWPLACEMENT placement{};
    // Windows requires the length to be filled in before the call.
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    switch (placement.showCmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        return placement.flags & WPF_RESTORETOMAXIMIZED ? 3 : 1;
    case SW_SHOWMAXIMIZED:
        return 2;
    default:
        return 0;
    }
}

} // namespace zt
