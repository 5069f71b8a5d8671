/*
 * Calls go through two function pointers that first point at stubs. A stub's first call looks up
 * the system function and swaps the pointer; if the lookup fails, the pointer stays and later
 * calls get the emulated answer. bindMonitorCalls has to run before the first use, since with
 * user32Handle still 0 the lookup finds nothing and the stub settles on emulation.
 */
#include "platform/display/monitor_calls.h"

#include <algorithm>
#include <cstring>

#include "host/gdi/gdi.h"
#include "host/winsys/rectangles.h"
#include "host/winsys/system_metrics.h"
#include "platform/platform_texts.h"

namespace zt {

using namespace host;

HMODULE user32Handle = 0;

namespace {

bool getMonitorInfoTried = false;
bool enumDisplayMonitorsTried = false;

RECT primaryScreen() {
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

BOOL emulatedGetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
    if (monitor != primaryMonitorHandle || !info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
    // The work area is read before the record is touched, so a failure here leaves the caller's
    // data as it was.
    RECT work;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return FALSE;
    info->rcMonitor = primaryScreen();
    info->rcWork = work;
    info->dwFlags = MONITORINFOF_PRIMARY;
    // A larger cbSize says that the caller's record has room for the device name. Zeroing the
    // field and copying one character less than its size keeps the name terminated.
    if (info->cbSize >= sizeof(MONITORINFOEXA)) {
        auto* extended = reinterpret_cast<MONITORINFOEXA*>(info);
        std::memset(extended->szDevice, 0, sizeof extended->szDevice);
        std::strncpy(extended->szDevice, platformTexts.displayDriverName, sizeof extended->szDevice - 1);
    }
    return TRUE;
}

BOOL emulatedEnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
    if (!proc) return FALSE;
    RECT limit = primaryScreen();
    if (dc) {
        RECT box{0, 0, 0, 0};
        const int32_t kind = GetClipBox(dc, &box);
        POINT origin;
        if (!GetDCOrgEx(dc, &origin)) return FALSE;
        // Screen coordinates are moved to the device context's origin: for a 1920 x 1080 screen
        // and an origin of (100, 50), the limit becomes -100, -50, 1820, 1030.
        limit = {limit.left - origin.x, limit.top - origin.y, limit.right - origin.x, limit.bottom - origin.y};
        if (!IntersectRect(&limit, &limit, &box) || (clip && !IntersectRect(&limit, &limit, clip)))
            return kind == NULLREGION ? TRUE : FALSE;
    } else if (clip) {
        RECT common;
        // A clip that misses the screen is a success without a callback. Otherwise the callback
        // gets the whole screen rectangle, not the common part.
        if (!IntersectRect(&common, &limit, clip)) return TRUE;
    }
    return proc(primaryMonitorHandle, dc, &limit, data);
}

// The system's entry point of that name, or null.
FARPROC lookUp(const char* name) {
    return user32Handle ? GetProcAddress(user32Handle, name) : nullptr;
}

// The first call binds the entry point; when there is none the hook stays here, and from then
// on this stub is the stand-in.
BOOL getMonitorInfoStub(HMONITOR monitor, MONITORINFO* info) {
    if (getMonitorInfoTried) return emulatedGetMonitorInfo(monitor, info);
    // The flag is set before the call through the hook. When the lookup fails, the hook is still
    // this stub, and the flag sends that second entry to the emulation instead of looping.
    getMonitorInfoTried = true;
    if (FARPROC found = lookUp("GetMonitorInfoA")) getMonitorInfoHook = reinterpret_cast<GetMonitorInfoAProc>(found);
    return getMonitorInfoHook(monitor, info);
}

BOOL enumDisplayMonitorsStub(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
    if (enumDisplayMonitorsTried) return emulatedEnumDisplayMonitors(dc, clip, proc, data);
    enumDisplayMonitorsTried = true;
    if (FARPROC found = lookUp("EnumDisplayMonitors"))
        enumDisplayMonitorsHook = reinterpret_cast<EnumDisplayMonitorsProc>(found);
    return enumDisplayMonitorsHook(dc, clip, proc, data);
}

} // namespace

GetMonitorInfoAProc getMonitorInfoHook = getMonitorInfoStub;
EnumDisplayMonitorsProc enumDisplayMonitorsHook = enumDisplayMonitorsStub;

void bindMonitorCalls() {
    user32Handle = GetModuleHandleW(platformTexts.monitorLibrary);
    getMonitorInfoHook = getMonitorInfoStub;
    enumDisplayMonitorsHook = enumDisplayMonitorsStub;
    // The flags are cleared along with the hooks; left set, they would make the stubs answer with
    // the emulation without a lookup.
    getMonitorInfoTried = enumDisplayMonitorsTried = false;
}

} // namespace zt
