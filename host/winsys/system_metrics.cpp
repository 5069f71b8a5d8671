/*
 * Answers queries about screen size, frame sizes, locale flags, work area and colours. Display and
 * frame figures are asked of the current driver on each call, so nothing here caches them, while
 * the colours come from a constant table. The only state that changes is the screen saver record,
 * which one call writes and another copies out, both under the same mutex.
 */
#include "host/winsys/system_metrics.h"

#include <iterator>
#include <mutex>

#include "host/kernel/code_pages.h"
#include "host/kernel/errors.h"
#include "host/kernel/locale.h"
#include "host/winsys/driver.h"

namespace host {

namespace {

// Red goes in the lowest byte, so rgb(0, 120, 215) gives 0x00D77800.
constexpr DWORD rgb(uint8_t r, uint8_t g, uint8_t b) {
    return r | g << 8 | static_cast<DWORD>(b) << 16;
}

// By colour index, 0 (scroll bar) to 30 (menu bar).
constexpr DWORD systemColors[] = {
    rgb(200, 200, 200), rgb(0, 0, 0),       rgb(153, 180, 209), rgb(191, 205, 219), rgb(240, 240, 240),
    rgb(255, 255, 255), rgb(100, 100, 100), rgb(0, 0, 0),       rgb(0, 0, 0),       rgb(0, 0, 0),
    rgb(180, 180, 180), rgb(244, 247, 252), rgb(171, 171, 171), rgb(0, 120, 215),   rgb(255, 255, 255),
    rgb(240, 240, 240), rgb(160, 160, 160), rgb(109, 109, 109), rgb(0, 0, 0),       rgb(0, 0, 0),
    rgb(255, 255, 255), rgb(105, 105, 105), rgb(227, 227, 227), rgb(0, 0, 0),       rgb(255, 255, 225),
    rgb(0, 0, 0),       rgb(0, 102, 204),   rgb(185, 209, 234), rgb(215, 228, 242), rgb(0, 120, 215),
    rgb(240, 240, 240),
};

struct ScreenSaverState {
    std::mutex lock;
    ScreenSaverRunningRecord record;
};

// Built on first use, which C++ makes safe when several threads arrive at once.
ScreenSaverState& screenSaverState() {
    static ScreenSaverState s;
    return s;
}

// A failed lookup counts as no, and so does a code page with longer characters, such as UTF-8 with
// its maximum of 4.
bool systemCodePageIsDoubleByte() {
    CPINFO info{};
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2;
}

} // namespace

int32_t GetSystemMetrics(int32_t index) {
    switch (index) {
    case SM_CXSCREEN: {
        const RECT r = primaryDisplay().bounds;
        return r.right - r.left;
    }
    case SM_CYSCREEN: {
        const RECT r = primaryDisplay().bounds;
        return r.bottom - r.top;
    }
    case SM_CYCAPTION:
        return driver().frameMetrics().cyCaption;
    case SM_CXFRAME:
        return driver().frameMetrics().cxFrame;
    case SM_CYFRAME:
        return driver().frameMetrics().cyFrame;
    case SM_DBCSENABLED:
        return systemCodePageIsDoubleByte() ? 1 : 0;
    case SM_MIDEASTENABLED:
        return isRightToLeftLocale(GetUserDefaultLCID()) ? 1 : 0;
    default:
        return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT) {
    switch (action) {
    case SPI_GETWORKAREA:
        if (!pvParam) break;
        *static_cast<RECT*>(pvParam) = primaryDisplay().workArea;
        return TRUE;
    case SPI_SETSCREENSAVERRUNNING: {
        ScreenSaverState& s = screenSaverState();
        std::lock_guard guard(s.lock);
        // The old state must go out before the new one replaces it; a null pvParam just skips
        // this.
        if (pvParam) *static_cast<BOOL*>(pvParam) = s.record.running ? TRUE : FALSE;
        ++s.record.requests;
        s.record.running = uiParam != 0;
        return TRUE;
    }
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Returns a copy, so the count and the state belong to the same moment.
ScreenSaverRunningRecord screenSaverRunningRecord() {
    ScreenSaverState& s = screenSaverState();
    std::lock_guard guard(s.lock);
    return s.record;
}

DWORD GetSysColor(int32_t index) {
    // Index 30 is the last valid one. The 0 given beyond it is also black, so callers cannot tell
    // the two apart.
    if (index < 0 || index >= static_cast<int32_t>(std::size(systemColors))) return 0;
    return systemColors[index];
}

} // namespace host
