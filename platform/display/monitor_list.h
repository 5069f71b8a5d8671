#pragma once
// What the program asks about the display hardware: the monitors and their work areas, which
// monitor a window lies on, the refresh rate, colour depth and DPI of the screen, the pointer,
// and keeping the display on while a document plays. The monitors are a snapshot taken when
// the list is first asked for; monitors added or removed later are seen on the next run.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "drawing/text/screen_dpi.h"
#include "foundation/containers/object_list.h"
#include "foundation/core/ref_counted_object.h"
#include "host/winsys/types.h"

namespace zt {

// One monitor of the list; the list owns it.
class Monitor : public RefCountedObject {
public:
    Monitor(host::HMONITOR monitorHandle, int32_t listIndex);

    // Asked of the system on every call; the empty rectangle when it fails.
    Rect rect() const;
    Rect workArea() const;
    bool isPrimary() const;

    host::HMONITOR handle = 0;
    // Its place in the list when it was enumerated.
    int32_t index = 0;
};

// The monitor's rectangle; the empty rectangle for none.
Rect rectOfMonitor(const Monitor* monitor);
// The rectangle of a raw monitor handle; the empty rectangle when the system does not know it.
Rect monitorRectOf(host::HMONITOR monitor);

struct ScreenSize {
    int32_t width = 0;
    int32_t height = 0;
};

class MonitorList : public RefCountedObject {
public:
    // Enumerates the monitors.
    MonitorList();

    int32_t count() const;
    // Null outside the list.
    Monitor* item(int32_t n) const;
    // The monitor sharing the largest area with the rectangle, the first of equals; null for an
    // empty rectangle or one outside every monitor.
    Monitor* monitorForRect(const Rect& rect) const;
    // The union of all monitor rectangles.
    Rect virtualScreenRect() const;
    Rect primaryWorkArea() const;
    ScreenSize screenSize() const;
    host::POINT cursorPos() const;
    // Hertz; 0 or 1 when the system does not know, which callers clamp.
    int32_t refreshRate() const;
    // Bits per pixel.
    int32_t colorDepth() const;
    // Read once and kept.
    Dpi screenDpi();
    // Asks the system only when the state changes; a refused request is asked again next time.
    void setKeepDisplayOn(bool on);
    // The last state the system accepted.
    bool keepDisplayOn() const { return keepDisplayOn_; }

protected:
    void teardown() override;

private:
    bool keepDisplayOn_ = false;
    ObjectList* monitors_ = nullptr;
    int32_t dpiX_ = 0;
    int32_t dpiY_ = 0;
};

// The process-wide list, made on the first call. Main thread only.
MonitorList* monitorList();

// Module start binds the monitor calls; module end frees the list.
void startMonitorsModule();
void stopMonitorsModule();

} // namespace zt
