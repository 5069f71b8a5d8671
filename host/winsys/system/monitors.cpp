/*
 * Answers monitor queries from the driver's display list, where a monitor handle is a position in
 * that list plus firstMonitor, so the handles passed to the enumeration callback can be given back
 * to GetMonitorInfoA.
 */
#include "host/winsys/monitors.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/kernel/errors.h"
#include "host/winsys/driver.h"
#include "host/winsys/rectangles.h"

namespace host {

namespace {

// Monitor i of the driver's list has handle firstMonitor + i.
constexpr HMONITOR firstMonitor = 0x10001;

} // namespace

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXA))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<DisplayInfo> displays = driver().displays();
    // With two displays, 0x10001 and 0x10002 pass; 0x10003 gives offset 2 and is refused.
    if (monitor < firstMonitor || monitor - firstMonitor >= displays.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DisplayInfo& d = displays[monitor - firstMonitor];
    info->rcMonitor = d.bounds;
    info->rcWork = d.workArea;
    info->dwFlags = d.primary ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize == sizeof(MONITORINFOEXA)) {
        auto* extended = reinterpret_cast<MONITORINFOEXA*>(info);
        // Clearing first and copying at most one byte less than the array keeps the name
        // zero-terminated, even when it is cut.
        std::memset(extended->szDevice, 0, sizeof extended->szDevice);
        std::memcpy(extended->szDevice, d.deviceName.data(),
                    std::min(d.deviceName.size(), sizeof extended->szDevice - 1));
    }
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
    if (!proc || dc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<DisplayInfo> displays = driver().displays();
    for (std::size_t i = 0; i < displays.size(); ++i) {
        // The callback gets only the part inside clip: bounds from 0 to 1920 with a clip from 1800
        // to 2000 give 1800 to 1920.
        RECT r = displays[i].bounds;
        if (clip && !IntersectRect(&r, &r, clip)) continue;
        if (!proc(firstMonitor + i, dc, &r, data)) return FALSE;
    }
    return TRUE;
}

} // namespace host
