#pragma once
// The monitor calls of the window system over the driver's displays. Programs that also run on
// systems without them look them up in the built-in user32 library (GetMonitorInfoA,
// EnumDisplayMonitors), where a test can hide them.
#include "host/winsys/types.h"

namespace host {

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
static_assert(sizeof(MONITORINFO) == 40);

constexpr int32_t CCHDEVICENAME = 32;

struct MONITORINFOEXA {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
    char szDevice[CCHDEVICENAME];
};
static_assert(sizeof(MONITORINFOEXA) == 72);

constexpr DWORD MONITORINFOF_PRIMARY = 1;

// Answers TRUE to go on with the next monitor.
using MONITORENUMPROC = BOOL (*)(HMONITOR monitor, HDC dc, RECT* rect, LPARAM data);
using GetMonitorInfoAProc = BOOL (*)(HMONITOR monitor, MONITORINFO* info);
using EnumDisplayMonitorsProc = BOOL (*)(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);

// cbSize 40 fills the rectangles and flags; 72 (MONITORINFOEXA) adds the 8-bit device name.
// FALSE for another size or a handle of no monitor.
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);
// Calls proc for every monitor, or for those meeting clip (virtual-screen coordinates) with the
// part inside it; FALSE when proc stops the enumeration. The window system sits beneath the
// graphics layer here, so it cannot see a context's clipping: a device context is refused
// (FALSE, ERROR_INVALID_PARAMETER).
BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);

} // namespace host
