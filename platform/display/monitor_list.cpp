/*
 * The monitor handles are enumerated once into an owned list, while rectangles, work areas and the
 * primary flag are queried through the monitor hooks on each request. startMonitorsModule must
 * come before the first monitorList call, because the list's constructor already uses those hooks.
 * The remaining queries go straight to the system, except for the DPI and the display-on state,
 * which are remembered in the list.
 */
#include "platform/display/monitor_list.h"

#include <algorithm>
#include <string>

#include "foundation/core/assert.h"
#include "foundation/core/types.h"
#include "host/gdi/gdi.h"
#include "host/winsys/execution_state.h"
#include "host/winsys/pointer.h"
#include "host/winsys/rectangles.h"
#include "host/winsys/system_metrics.h"
#include "host/winsys/windows.h"
#include "platform/display/monitor_calls.h"
#include "platform/platform_texts.h"

namespace zt {

using namespace host;

namespace {

MonitorList* theList = nullptr;

Rect toRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

RECT toRECT(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// The record of a size the window system knows, zero-filled; false when the query failed.
bool queryMonitor(HMONITOR monitor, MONITORINFOEXA& info, DWORD size) {
    info = {};
    info.cbSize = size;
    return getMonitorInfoHook(monitor, reinterpret_cast<MONITORINFO*>(&info)) != FALSE;
}

BOOL appendMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data) {
    auto* monitors = reinterpret_cast<ObjectList*>(data);
    // The count is taken before the add, so the first monitor gets index 0 and the second index 1.
    monitors->add(new Monitor(monitor, monitors->count()));
    return TRUE;
}

BOOL uniteMonitor(HMONITOR, HDC, RECT* rect, LPARAM data) {
    auto* all = reinterpret_cast<RECT*>(data);
    // UnionRect ignores an empty rectangle, so the empty start value adds nothing. Monitors at
    // -1280, 0, 0, 1024 and 0, 0, 1920, 1080 unite to -1280, 0, 1920, 1080.
    UnionRect(all, all, rect);
    return TRUE;
}

} // namespace

Monitor::Monitor(HMONITOR monitorHandle, int32_t listIndex)
    : handle(monitorHandle)
    , index(listIndex) {}

Rect Monitor::rect() const {
    return monitorRectOf(handle);
}

Rect Monitor::workArea() const {
    MONITORINFOEXA info;
    return queryMonitor(handle, info, sizeof(MONITORINFO)) ? toRect(info.rcWork) : emptyRect;
}

bool Monitor::isPrimary() const {
    MONITORINFOEXA info;
    // The result is not checked: the record starts zeroed, so a failed query reads as not primary.
    queryMonitor(handle, info, sizeof(MONITORINFO));
    return (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
}

Rect rectOfMonitor(const Monitor* monitor) {
    return monitor ? monitor->rect() : emptyRect;
}

Rect monitorRectOf(HMONITOR monitor) {
    MONITORINFOEXA info;
    return queryMonitor(monitor, info, sizeof(MONITORINFOEXA)) ? toRect(info.rcMonitor) : emptyRect;
}

MonitorList::MonitorList()
    : monitors_(new ObjectList) {
    enumDisplayMonitorsHook(0, nullptr, appendMonitor, reinterpret_cast<LPARAM>(monitors_));
}

void MonitorList::teardown() {
    if (monitors_) monitors_->clear();
    RefCountedObject::free(monitors_);
    monitors_ = nullptr;
    RefCountedObject::teardown();
}

int32_t MonitorList::count() const {
    return monitors_->count();
}

Monitor* MonitorList::item(int32_t n) const {
    RefCountedObject* object = monitors_->get(n);
    auto* monitor = dynamic_cast<Monitor*>(object);
    // A null object, meaning an index outside the list, passes; only an object of another type
    // trips the assertion.
    ZT_ASSERT(!object || monitor, "monitor list item " + std::to_string(n) + " is a " + object->className());
    return monitor;
}

Monitor* MonitorList::monitorForRect(const Rect& rect) const {
    const RECT r = toRECT(rect);
    if (IsRectEmpty(&r)) return nullptr;
    Monitor* best = nullptr;
    int64_t bestArea = 0;
    for (int32_t i = 0; i < count(); ++i) {
        Monitor* monitor = item(i);
        const Rect m = monitor->rect();
        // Widening to 64 bits before subtracting keeps extreme coordinates, and the area computed
        // from them, from overflowing 32 bits.
        const int64_t width = int64_t{std::min(r.right, m.right)} - std::max(r.left, m.left);
        const int64_t height = int64_t{std::min(r.bottom, m.bottom)} - std::max(r.top, m.top);
        // This has to come before the multiplication, since two negative extents would give a
        // positive area.
        if (width <= 0 || height <= 0) continue;
        // For a rectangle 1800, 100, 2120, 300 across two 1920-wide monitors side by side, the
        // areas are 120 x 200 = 24000 and 200 x 200 = 40000, so the second wins. The strict
        // comparison keeps the earlier monitor on a tie.
        if (width * height > bestArea) {
            best = monitor;
            bestArea = width * height;
        }
    }
    return best;
}

Rect MonitorList::virtualScreenRect() const {
    RECT all = toRECT(emptyRect);
    // The monitors are enumerated afresh here, not taken from the list. If that fails, the desktop
    // window's rectangle is used.
    if (enumDisplayMonitorsHook(0, nullptr, uniteMonitor, reinterpret_cast<LPARAM>(&all))) return toRect(all);
    RECT desktop;
    return GetWindowRect(GetDesktopWindow(), &desktop) ? toRect(desktop) : emptyRect;
}

Rect MonitorList::primaryWorkArea() const {
    RECT work;
    return SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) ? toRect(work) : emptyRect;
}

ScreenSize MonitorList::screenSize() const {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

POINT MonitorList::cursorPos() const {
    POINT point{0, 0};
    GetCursorPos(&point);
    return point;
}

int32_t MonitorList::refreshRate() const {
    const HDC screen = GetDC(0);
    const int32_t rate = GetDeviceCaps(screen, VREFRESH);
    ReleaseDC(0, screen);
    return rate;
}

int32_t MonitorList::colorDepth() const {
    const std::string name = platformTexts.displayDriverName;
    // The narrow driver name is widened character by character, which is right for plain ASCII.
    const HDC display = CreateDCW(String(name.begin(), name.end()).c_str(), nullptr, nullptr, nullptr);
    const int32_t bits = GetDeviceCaps(display, BITSPIXEL);
    if (display) DeleteDC(display);
    return bits;
}

Dpi MonitorList::screenDpi() {
    // Zero marks the DPI as not read yet.
    if (dpiX_ == 0) {
        // The qualifier is needed because the member function hides the free function of the same
        // name; without it this would call itself.
        const Dpi dpi = zt::screenDpi();
        dpiX_ = dpi.x;
        dpiY_ = dpi.y;
    }
    return {dpiX_, dpiY_};
}

void MonitorList::setKeepDisplayOn(bool on) {
    if (on == keepDisplayOn_) return;
    // ES_CONTINUOUS makes the request last until the next such call, and on its own it withdraws
    // the earlier request. The state belongs to the calling thread, so on and off must come from
    // the same one.
    const EXECUTION_STATE state = on ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED : ES_CONTINUOUS;
    // Zero means refusal; the flag then keeps its old value, so the next call does not return
    // early.
    if (SetThreadExecutionState(state) != 0) keepDisplayOn_ = on;
}

MonitorList* monitorList() {
    if (!theList) theList = new MonitorList;
    return theList;
}

void startMonitorsModule() {
    bindMonitorCalls();
}

void stopMonitorsModule() {
    RefCountedObject::free(theList);
    // With the pointer null, a later monitorList call builds a new list instead of using the freed
    // one.
    theList = nullptr;
}

} // namespace zt
